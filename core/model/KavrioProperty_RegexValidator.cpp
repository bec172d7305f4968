#include "KavrioProperty_RegexValidator.h"

namespace {

// Project files travel between Windows and Linux, so the path patterns take a
// drive letter or a leading separator and either kind of separator between
// folders: "C:\a\b.script", "C:/a/b.script", "/a/b.script", "dir/x.txt".
#define KAVRIO_PATH_PREFIX R"((([a-zA-Z]:)?[\\/])?([a-zA-Z0-9._-]+[\\/])*[a-zA-Z0-9._-]+)"

const char* const patterns[] = {
    "^(" KAVRIO_PATH_PREFIX R"(\.script|)$)",
    "^(" KAVRIO_PATH_PREFIX R"(\..{3}|)$)",
    "^(" KAVRIO_PATH_PREFIX R"(\..{1,5}|)$)",
    R"(^[a-zA-Z0-9_]*$)",
    R"(^([a-zA-Z0-9_]+(\.[a-zA-Z0-9_]+)*)|$)",
    R"(^([a-zA-Z0-9_-]+)|$)",
    R"(^0x[A-Fa-f0-9]+$)",
    R"(^(0x[A-Fa-f0-9]+)|([0-9]+)$)",
    R"(^[a-zA-Z0-9^/.+-]*$)",
    R"(^(([0-9]{1,3}\.){3}[0-9]{1,3})|localhost|$)",
    R"(^[a-zA-Z0-9_-]*$)",
};

#undef KAVRIO_PATH_PREFIX

} // namespace

KavrioProperty_RegexValidator::KavrioProperty_RegexValidator(const QRegularExpression& re)
    : QRegularExpressionValidator(re, nullptr)
{
}

KavrioProperty_RegexValidator::KavrioProperty_RegexValidator(Pattern pattern)
    : QRegularExpressionValidator(QRegularExpression(patternText(pattern)), nullptr)
{
}

QString KavrioProperty_RegexValidator::patternText(Pattern pattern)
{
    const int index = int(pattern);
    if (index < 0 || index >= int(sizeof(patterns) / sizeof(patterns[0])))
        return QString();
    return QString::fromLatin1(patterns[index]);
}
