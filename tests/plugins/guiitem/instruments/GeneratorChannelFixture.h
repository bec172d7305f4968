#ifndef GENERATORCHANNELFIXTURE_H
#define GENERATORCHANNELFIXTURE_H

#include "InstrumentsFixture.h"

#include "LogCapture.h"
#include "PGuiItem_Basic.h"
#include "PGuiItem_SignalGenerator_Widget.h"
#include "PGuiItem_TimeOfDay.h"
#include "PluginInterface_GuiItem.h"
#include "SignalFixtures.h"

#include <QDomDocument>

#include <memory>
#include <vector>

// The byte-buffer channels of the signal generator on real char signals:
// "text" and a second one, "frames", so that two channels of one generator
// can drive two items. Recorders keep every byte array a signal gets.
class GeneratorChannelFixture : public InstrumentsFixture
{
protected:
    // The workbench tells each container which kinds it may hold.
    static void SetUpTestSuite()
    {
        InstrumentsFixture::SetUpTestSuite();
        templateOf(QStringLiteral("signalGenerator"))->registerChilds(templates);
    }

    void SetUp() override
    {
        InstrumentsFixture::SetUp();
        QDomDocument document;
        ASSERT_TRUE(document.setContent(QStringLiteral("<var name=\"frames\" type=\"char\" access=\"read-write\"/>")));
        ASSERT_NE(pool.importChildFromXmlX(document.documentElement(), Version(2, 38, 0), -1), nullptr);
    }

    void TearDown() override
    {
        recorders.clear();
        PGuiItem_TimeOfDay::unpin();
        InstrumentsFixture::TearDown();
    }

    PGuiItem_SignalGenerator_Widget* newGenerator()
    {
        return dynamic_cast<PGuiItem_SignalGenerator_Widget*>(create(QStringLiteral("signalGenerator")));
    }

    // A channel of the kind writing to the signal (none: unbound), placed
    // under the generator when one is given; the generator then owns it.
    template <class Channel>
    Channel* newChannel(const char* kind, const QString& output,
                        PGuiItem_SignalGenerator_Widget* generator = nullptr)
    {
        auto* channel = dynamic_cast<Channel*>(create(QString::fromLatin1(kind)));
        if (!channel)
            return nullptr;
        bind(channel, QString(), output);
        if (generator) {
            EXPECT_TRUE(channel->setTreeItemParent(generator, -1));
            items.removeOne(channel);
        }
        return channel;
    }

    // Every byte array the signal gets from now on.
    RecordingOwner& record(const QString& path)
    {
        recorders.push_back(std::make_unique<RecordingOwner>(path));
        EXPECT_TRUE(recorders.back()->attach(signal(path))) << path.toStdString();
        return *recorders.back();
    }

    // The warning and error lines logged (connections log more).
    QStringList complaints() const
    {
        return log.texts(QvLog_Interface::Type_warning) + log.texts(QvLog_Interface::Type_error);
    }

    std::vector<std::unique_ptr<RecordingOwner>> recorders;
    LogCapture log;
};

// An item that counts the resets its open property editor asks of it: one
// for every data-changed notification.
template <class Item>
class CountingNotifications : public Item
{
public:
    using Item::Item;
    void resetTreeItem() override
    {
        ++notifications;
        Item::resetTreeItem();
    }
    int notifications = 0;
};

#endif // GENERATORCHANNELFIXTURE_H
