// Image items of the real widget plug-in in a loaded project: pictures named
// relative to the project file are found below its folder, and a project
// saved to another folder takes every relatively named picture along (the
// default picture and the options'), so that the saved project, opened
// again, shows the same pictures.
#include "ScriptProject.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QLabel>

namespace {

const QByteArray imageProject = R"(
  <signals>
    <var name="state" type="uint64"/>
  </signals>
  <layout>
    <image id="valve" title="Valve" data-in="state" image="pics/default.png" enum="true">
      <option data="1" image="pics/one.png"/>
      <option data="2" image="two.png"/>
      <option data="9223372036854775808" image="pics/deep/high.png"/>
    </image>
  </layout>
  <config/>)";

class ImageProject : public ScriptProject
{
public:
    void SetUp() override
    {
        ScriptProject::SetUp();
        for (const auto& file : pictures)
            savePicture(path(file.first), file.second);
    }

    static void savePicture(const QString& file, QRgb colour)
    {
        QDir().mkpath(QFileInfo(file).absolutePath());
        QImage image(6, 4, QImage::Format_RGB32);
        image.fill(colour);
        ASSERT_TRUE(image.save(file, "PNG")) << file.toStdString();
    }

    // The first pixel of the picture the item shows; 0 for none.
    QRgb shown() const
    {
        QLabel* label = widgetOf<QLabel>("valve", "__image");
        if (!label)
            return 0;
        const QPixmap pixmap = label->pixmap(Qt::ReturnByValue);
        return pixmap.isNull() ? 0 : pixmap.toImage().pixel(0, 0);
    }

    // Writes the value and waits for its picture (the item shows at screen
    // rate).
    bool shows(const char* value, QRgb colour)
    {
        root()->executeScript(QStringLiteral("state = %1").arg(QLatin1String(value)));
        QElapsedTimer clock;
        clock.start();
        while (shown() != colour && clock.elapsed() < waitLimitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return shown() == colour;
    }

    const QList<QPair<QString, QRgb>> pictures{{"pics/default.png", qRgb(128, 128, 128)},
                                               {"pics/one.png", qRgb(20, 200, 20)},
                                               {"two.png", qRgb(20, 20, 220)},
                                               {"pics/deep/high.png", qRgb(230, 230, 0)}};
};

// The loaded project shows each option's picture by value, the default one
// for other values, all read below the project's folder.
TEST_F(ImageProject, PicturesFoundBelowTheProjectFolder)
{
    ASSERT_TRUE(openShown(imageProject)) << messages.texts().join('\n').toStdString();
    ASSERT_NE(item("valve"), nullptr);
    EXPECT_TRUE(shows("1", pictures[1].second));
    EXPECT_TRUE(shows("2", pictures[2].second));
    EXPECT_TRUE(shows("9223372036854775808", pictures[3].second));
    EXPECT_TRUE(shows("7", pictures[0].second));
    EXPECT_TRUE(messages.texts(QtWarningMsg).filter("Can't load").isEmpty())
        << messages.texts().join('\n').toStdString();
}

// Saved to another folder, every relatively named picture is there, and the
// saved project, opened with the old folder gone, shows the same pictures.
TEST_F(ImageProject, SaveAsTakesEveryPictureAlong)
{
    ASSERT_TRUE(openShown(imageProject)) << messages.texts().join('\n').toStdString();
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    const QString saved = other.filePath("saved.Kavrio");
    ASSERT_TRUE(map->saveAs(saved));
    for (const auto& file : pictures) {
        SCOPED_TRACE(file.first.toStdString());
        const QImage copy(other.filePath(file.first));
        ASSERT_FALSE(copy.isNull());
        EXPECT_EQ(copy.pixel(0, 0), file.second);
    }
    // The saved project names its pictures as they were given.
    QFile savedFile(saved);
    ASSERT_TRUE(savedFile.open(QIODevice::ReadOnly));
    const QByteArray text = savedFile.readAll();
    EXPECT_TRUE(text.contains("pics/one.png")) << text.toStdString();
    EXPECT_FALSE(text.contains(folder.path().toUtf8())) << text.toStdString();

    map->close();
    for (const auto& file : pictures)
        ASSERT_TRUE(QFile::remove(path(file.first)));
    ASSERT_TRUE(map->load(saved)) << messages.texts().join('\n').toStdString();
    map->setupAction();
    messages.clear();
    ASSERT_NE(item("valve"), nullptr);
    EXPECT_TRUE(shows("1", pictures[1].second));
    EXPECT_TRUE(shows("2", pictures[2].second));
    EXPECT_TRUE(shows("9223372036854775808", pictures[3].second));
    EXPECT_TRUE(shows("5", pictures[0].second));
    EXPECT_TRUE(messages.texts(QtWarningMsg).filter("Can't load").isEmpty())
        << messages.texts().join('\n').toStdString();
}

} // namespace
