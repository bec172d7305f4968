#ifndef KAVRIOPROPERTY_REGEXVALIDATOR_H
#define KAVRIOPROPERTY_REGEXVALIDATOR_H

#include "qvkavrio_export.h"

#include <QRegularExpressionValidator>

// Input validator of item properties with the fixed patterns that the items
// share (file paths, names, ids, units, addresses). Created without a parent:
// the property that holds it owns it.
class QVKAVRIO_EXPORT KavrioProperty_RegexValidator : public QRegularExpressionValidator
{
public:
    enum Pattern : int
    {
        Pattern_scriptPath = 0,
        Pattern_filePathExt3 = 1,
        Pattern_filePath = 2,
        Pattern_name = 3,
        Pattern_dottedPath = 4,
        Pattern_tag = 5,
        Pattern_hex = 6,
        Pattern_hexOrDecimal = 7,
        Pattern_unit = 8,
        Pattern_ipAddress = 9,
        Pattern_nameWithDash = 10
    };

    explicit KavrioProperty_RegexValidator(const QRegularExpression& re);
    // A pattern outside the table gives an empty expression, which accepts
    // everything.
    explicit KavrioProperty_RegexValidator(Pattern pattern);

    // The expression text of a pattern; empty for a value outside the table.
    static QString patternText(Pattern pattern);
};

#endif // KAVRIOPROPERTY_REGEXVALIDATOR_H
