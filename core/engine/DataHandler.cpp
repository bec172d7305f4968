/*
 * Gives handlers a fixed unique id and load and close hooks that do nothing unless a subclass
 * overrides them.
 */
#include "DataHandler.h"

DataHandler::DataHandler(QString elementName, QString objectType, bool acceptsChildren)
    : TreeItemGeneric(std::move(elementName), std::move(objectType), acceptsChildren)
{
    uniqueId = QStringLiteral("dataHandler");
}

DataHandler::~DataHandler() = default;

void DataHandler::executeAfterConfigurationLoad()
{
}

void DataHandler::executeBeforeConfigurationClose()
{
}
