/*
 * Parses the text into items once, at construction; getXml() converts them on each call.
 */
#include "QvXmlReader.h"

#include "QvXmlStore_Node.h"

QvXmlReader::QvXmlReader(const QString& text, bool dropWhitespace)
    : root(new QvXmlReader_Item(text, dropWhitespace))
{
}

// Trees from getXml() outlive the reader.
QvXmlReader::~QvXmlReader() = default;

QvXmlStore_Node* QvXmlReader::getXml() const
{
    return root->getXml();
}
