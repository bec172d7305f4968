#ifndef PPROTOCOL_GENERIC_DOC_H
#define PPROTOCOL_GENERIC_DOC_H

#include <QString>

// Property help texts that several items of the Generic protocol share.
namespace PProtocol_Generic_Doc {

// The text with %1 to %15 filled with the signal type names, in the order
// the help texts list them.
inline QString withTypeNames(QString text)
{
    for (const char* type : {"bit", "bitfield", "char", "device", "float", "group", "register", "sint16", "sint32",
                             "sint64", "sint8", "uint16", "uint32", "uint64", "uint8"})
        text = text.arg(QString::fromLatin1(type));
    return text;
}

// Help of the "send" property of get and set.
inline QString sendTemplate()
{
    return withTypeNames(QStringLiteral(
        "Template used to encode the signal name and signal value<br/>The keys <b>{:value}</b>, <b>{:user-data}</b> "
        "and <b>{[signal type].[signal property]}</b> will be replaced during the encoding phase with the signal "
        "data.<p>The key <b>{:value}</b> will be replaced with the signal value.</p><p>The key <b>{:user-data}</b> "
        "will be replaced with the signal user-data.</p><p>The key <b>{[signal type].[signal property]}</b> will be "
        "replaced by the selected signal property value<br/>Where [signal type] is the signal type name (%1, %2, %3, "
        "%4, %5, %6, %7, %8, %9, %10, %11, %12, %13, %14, %15) and [signal property] is the signal property name.The "
        "signals is selected using the follwoing rules:<ul><li>{.[signal property]}: Select the signal for which the "
        "data is to be send</li><li>{[signal type].[signal property]}: Select the 1st signal of type [signal type] "
        "looking up in the signal tree, including this signal</li></ul></p>"));
}

} // namespace PProtocol_Generic_Doc

#endif // PPROTOCOL_GENERIC_DOC_H
