// A copy of the communication interface, as a project makes its own from the
// workbench's template: it offers the original's kinds through the
// original's templates, announces the device kinds again, and takes a port
// and a handler from the project file as any interface does.
#include "ComInterface.h"
#include "DataMessageHandler.h"
#include "MessageCapture.h"
#include "PluginManager.h"
#include "Plugin_Com_Port.h"

#include <QDomDocument>

#include <gtest/gtest.h>

#include <memory>

namespace {

const Version fileVersion(2, 38, 0);

AbstractTreeItem* import(ComInterface& target, const QString& text)
{
    QDomDocument document;
    document.setContent(text);
    return target.importChildFromXmlX(document.documentElement(), fileVersion, -1);
}

} // namespace

TEST(ComInterfaceCopy, SharesTheTemplatesAndTakesPortAndHandler)
{
    {
        ComInterface original;
        MessageCapture messages;
        std::unique_ptr<ComInterface> copy(dynamic_cast<ComInterface*>(original.clone()));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(messages.texts(QtInfoMsg),
                  QStringList({"[1]Device 'loopbackId' loaded", "[1]Device 'loopbackStream' loaded"}));

        EXPECT_EQ(copy->getAcceptedChildTypes(), original.getAcceptedChildTypes());
        EXPECT_EQ(copy->getChildTemplates(), original.getChildTemplates());
        EXPECT_TRUE(copy->isTreeItemScopeRoot());
        EXPECT_EQ(copy->getTreeItemUniqueId(), "comInterface");

        auto* port = dynamic_cast<Plugin_Com_Port*>(import(*copy, "<port plugin=\"PCom_Loopback::loopbackId\"/>"));
        ASSERT_NE(port, nullptr);
        EXPECT_EQ(copy->getPort(), port);
        auto* handler = dynamic_cast<DataMessageHandler*>(import(*copy, "<messages/>"));
        ASSERT_NE(handler, nullptr);
        EXPECT_EQ(copy->getDataHandler(), handler);
        EXPECT_TRUE(copy->isTreeItemChildEnabled(port));

        // A copy of the copy is alike; each goes back without touching the
        // templates it shares.
        std::unique_ptr<AbstractTreeItem> second(copy->clone());
        EXPECT_EQ(second->getChildTemplates(), original.getChildTemplates());
        second.reset();
        copy.reset();
        EXPECT_EQ(original.getChildTemplates().size(), 3);
    }
    PluginManager::unloadAll();
}
