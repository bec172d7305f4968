// The image item: its properties, the picture each value picks through real
// signals (uint64 values from 2^63 on among them), paths relative to the
// project's folder, pictures taken along when the project moves, bad picture
// files under a watchdog, and the shown item probed by pixels.
#include "InstrumentsFixture.h"
#include "KeptGrab.h"

#include "DataItem.h"
#include "KavrioProperty.h"
#include "KavrioProperty_Enum.h"
#include "KavrioProperty_EnumItem.h"
#include "PGuiItem_Image_Widget.h"
#include "Signal_PortIn.h"
#include "Watchdog.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QTest>
#include <QTemporaryDir>
#include <QValidator>
#include <QtEndian>

#include <sys/stat.h>

#include <functional>
#include <limits>

namespace {

// A picture of one colour, its size telling it apart too.
QImage picture(QRgb colour, int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QByteArray pngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The CRC-32 of a PNG chunk's type and data.
quint32 chunkCrc(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG that declares width x height pixels in its header and holds no
// pixel at all: decoding it would allocate what the header says.
QByteArray declaredPng(quint32 width, quint32 height)
{
    QByteArray header("IHDR");
    const quint32 sides[2] = {qToBigEndian(width), qToBigEndian(height)};
    header.append(reinterpret_cast<const char*>(sides), sizeof(sides));
    header.append("\x08\x02\x00\x00\x00", 5);
    QByteArray bytes("\x89PNG\r\n\x1a\n", 8);
    const quint32 length = qToBigEndian(quint32(13));
    bytes.append(reinterpret_cast<const char*>(&length), 4);
    bytes.append(header);
    const quint32 crc = qToBigEndian(chunkCrc(header));
    bytes.append(reinterpret_cast<const char*>(&crc), 4);
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

const QRgb red = qRgb(220, 20, 20);
const QRgb green = qRgb(20, 200, 20);
const QRgb blue = qRgb(20, 20, 220);
const QRgb yellow = qRgb(230, 230, 0);
const QRgb cyan = qRgb(0, 220, 220);
const QRgb grey = qRgb(128, 128, 128);

class ImageItem : public InstrumentsFixture
{
protected:
    void SetUp() override
    {
        InstrumentsFixture::SetUp();
        ASSERT_TRUE(folder.isValid());
    }

    PGuiItem_Image_Widget* newImage(const QString& input = QString())
    {
        auto* image = dynamic_cast<PGuiItem_Image_Widget*>(create(QStringLiteral("image")));
        if (image) {
            image->setKavrioProperty(QStringLiteral("title"), QStringLiteral("Valve"));
            bind(image, input, QString());
        }
        return image;
    }

    // Saves the picture below the folder under a relative name.
    void save(const QString& name, const QImage& image)
    {
        ASSERT_TRUE(writeFile(folder.filePath(name), pngBytes(image))) << name.toStdString();
    }

    // The value table switched on, with an option per number and picture.
    static void addOptions(PGuiItem_Image_Widget* item, const QList<QPair<quint64, QString>>& options)
    {
        item->setKavrioProperty(QStringLiteral("enum"), true);
        for (const auto& option : options)
            item->getEnum().add(option.first, QString(), QString(), QString())->image = option.second;
    }

    // The project's folder handed over as the framework does: base path,
    // reload, refresh.
    void placeIn(PGuiItem_Image_Widget* item, QString path) { item->updateBasePathRecursive(path, false); }

    // The colour of the shown picture's first pixel; 0 for no picture.
    static QRgb shown(const PGuiItem_Image_Widget* item)
    {
        const QPixmap pixmap = item->getImageLabel()->pixmap(Qt::ReturnByValue);
        if (pixmap.isNull())
            return 0;
        return pixmap.toImage().pixel(0, 0);
    }

    QString warning(const QString& path) const
    {
        return QStringLiteral("Can't load image '%1' for 'Valve'").arg(path);
    }

    QTemporaryDir folder;
};

// The item's own and retuned properties, its widgets in their order, and the
// value table columns it offers.
TEST_F(ImageItem, PropertiesAndWidgets)
{
    PGuiItem_Image_Widget* item = newImage();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->getDisplayName(), "Image");
    EXPECT_EQ(item->getEnumColumnMask(), 9);
    EXPECT_FALSE(item->hasEnum());

    const KavrioProperty* image = item->kavrioProperty("image");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(item->kavrioPropertyIndex("image") + 1, item->kavrioPropertyIndex("enum"));
    EXPECT_EQ(image->getInputType(), KavrioProperty::InputType_lineEdit);
    EXPECT_EQ(image->getStorageType(), KavrioProperty::StorageType_cdata);
    EXPECT_EQ(image->getDefaultValue().toString(), "");
    EXPECT_EQ(image->getDocText(), "Specifies the path to the image to display.<br/>The path must either be an "
                                   "absolute path, or relative to the directory containing the configuration file.");
    ASSERT_NE(image->getValidator(), nullptr);
    struct Text
    {
        QString text;
        bool accepted;
    };
    for (const Text& t : {Text{"pics/on.png", true}, Text{"", true}, Text{"on.jpeg", false}}) {
        QString text = t.text;
        int position = 0;
        EXPECT_EQ(image->getValidator()->validate(text, position) == QValidator::Acceptable, t.accepted)
            << t.text.toStdString();
    }

    EXPECT_TRUE(item->kavrioProperty("enum")->isEnabled());
    EXPECT_FALSE(item->kavrioProperty("data-out")->isEnabled());
    const KavrioProperty* enabled = item->kavrioProperty("enabled");
    EXPECT_EQ(enabled->getDefaultValue().toString(), "enabled");
    EXPECT_EQ(enabled->getOptions().keys(), (QStringList{"disabled", "enabled"}));
    EXPECT_EQ(enabled->getDocText(), "Defines if the widget can get focus for user interaction or if the widget is "
                                     "greyed out.<ul><li>enabled: The widget can always get focus</li><li>disabled: "
                                     "The widget is always greyed out</li></ul>");
    EXPECT_EQ(item->getKavrioProperty("enabled").toString(), "enabled");

    // Title, unit, picture, in this order, the picture the input widget.
    QLabel* label = item->getImageLabel();
    EXPECT_EQ(label->objectName(), "__image");
    EXPECT_EQ(item->getInputWidget(), label);
    QLayout* layout = item->layout();
    ASSERT_NE(layout, nullptr);
    ASSERT_EQ(layout->count(), 3);
    EXPECT_EQ(layout->itemAt(0)->widget()->objectName(), "__title");
    EXPECT_EQ(layout->itemAt(1)->widget()->objectName(), "__unit");
    EXPECT_EQ(layout->itemAt(2)->widget(), label);
    EXPECT_FALSE(label->hasScaledContents());
}

// Every accepted signal type picks its option's picture by value, the
// unsigned values at and above 2^63 included; an unknown value shows the
// default picture. Signed and float values reach the same receivers.
TEST_F(ImageItem, OptionsPickedByValue)
{
    save("zero.png", picture(red, 3, 3));
    save("pics/one.png", picture(green, 4, 3));
    save("two.png", picture(blue, 5, 3));
    save("high.png", picture(yellow, 6, 3));
    save("all.png", picture(cyan, 7, 3));
    save("default.png", picture(grey, 8, 3));
    struct Case
    {
        const char* path;
        const char* text;
        QRgb expected;
    };
    const QList<Case> cases{
        {"flag", "1", green},
        {"flag", "0", red},
        {"grp.dev.reg.field", "2", blue},
        {"grp.dev.reg", "1", green},
        {"u8", "2", blue},
        {"u8", "7", grey},
        {"u16", "1", green},
        {"u32", "4294967295", grey},
        {"u64", "9223372036854775807", grey},
        // Beyond the signed range: once read as a failing signed number,
        // which picked option 0.
        {"u64", "9223372036854775808", yellow},
        {"u64", "18446744073709551615", cyan},
        {"u64", "2", blue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " = " + c.text);
        PGuiItem_Image_Widget* item = newImage(c.path);
        ASSERT_NE(item, nullptr);
        ASSERT_NE(item->inPort()->getSignal(), nullptr);
        addOptions(item, {{0, "zero.png"},
                          {1, "pics/one.png"},
                          {2, "two.png"},
                          {quint64(1) << 63, "high.png"},
                          {std::numeric_limits<quint64>::max(), "all.png"}});
        item->setKavrioProperty("image", "default.png");
        placeIn(item, folder.path());
        write(c.path, c.text);
        EXPECT_TRUE(waitFor([&] { return shown(item) == c.expected; })) << std::hex << shown(item);
    }

    // Receivers of the types the item binds no signal of: a negative value
    // is the option of the same 64 bits; a float is its text, and text
    // that is no integer picks option 0.
    struct Direct
    {
        const char* what;
        std::function<void(PGuiItem_Image_Widget*)> send;
        const char* value;
        QRgb expected;
    };
    const QList<Direct> directs{
        {"-1", [](PGuiItem_Image_Widget* i) { i->receiveValue(nullptr, qint64(-1), true); }, "-1", cyan},
        {"int64 min",
         [](PGuiItem_Image_Widget* i) { i->receiveValue(nullptr, std::numeric_limits<qint64>::min(), true); },
         "-9223372036854775808", yellow},
        {"2.0f", [](PGuiItem_Image_Widget* i) { i->receiveValue(nullptr, 2.0f, true); }, "2", blue},
        {"2.5f", [](PGuiItem_Image_Widget* i) { i->receiveValue(nullptr, 2.5f, true); }, "2.5", red},
        {"1e10f", [](PGuiItem_Image_Widget* i) { i->receiveValue(nullptr, 1e10f, true); }, "1e+10", red},
        {"default 1", [](PGuiItem_Image_Widget* i) { i->receiveDefault(quint64(1)); }, "1", green},
    };
    for (const Direct& d : directs) {
        SCOPED_TRACE(d.what);
        PGuiItem_Image_Widget* item = newImage();
        addOptions(item, {{0, "zero.png"},
                          {1, "pics/one.png"},
                          {2, "two.png"},
                          {quint64(1) << 63, "high.png"},
                          {std::numeric_limits<quint64>::max(), "all.png"}});
        placeIn(item, folder.path());
        d.send(item);
        EXPECT_EQ(item->getValue(), d.value);
        EXPECT_TRUE(waitFor([&] { return shown(item) == d.expected; })) << std::hex << shown(item);
    }

    // Without the table switched on the options are not looked at.
    PGuiItem_Image_Widget* plain = newImage("u8");
    addOptions(plain, {{2, "two.png"}});
    plain->setKavrioProperty("enum", false);
    plain->setKavrioProperty("image", "default.png");
    placeIn(plain, folder.path());
    write("u8", "2");
    EXPECT_TRUE(waitFor([&] { return plain->getValue() == "2"; }));
    // The item's refresh (one frame after the value) has had its turn.
    ASSERT_TRUE(runTimerTurns(20, 3));
    EXPECT_EQ(shown(plain), grey);
}

// Relative names are found below the project's folder, absolute ones where
// they are; each load says where it read from, a repeated setting does
// nothing, and an empty name shows no picture.
TEST_F(ImageItem, PathsRelativeToTheProjectFolder)
{
    save("pics/on.png", picture(green, 4, 4));
    PGuiItem_Image_Widget* item = newImage();
    placeIn(item, folder.path());
    EXPECT_EQ(item->resolvePath("pics/on.png"), folder.path() + "/pics/on.png");
    EXPECT_EQ(item->resolvePath(folder.filePath("x.png")), folder.filePath("x.png"));

    messages.clear();
    item->setKavrioProperty("image", "pics/on.png");
    EXPECT_EQ(item->getKavrioProperty("image").toString(), "pics/on.png");
    EXPECT_EQ(messages.texts(QtInfoMsg),
              QStringList{QStringLiteral("[2]Image path '%1/pics/on.png' for 'Valve'").arg(folder.path())});
    EXPECT_EQ(shown(item), green);
    EXPECT_EQ(item->getImageLabel()->pixmap(Qt::ReturnByValue).size(), QSize(4, 4));

    messages.clear();
    item->setKavrioProperty("image", "pics/on.png");
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('\n').toStdString();

    save("abs.png", picture(blue, 2, 2));
    item->setKavrioProperty("image", folder.filePath("abs.png"));
    EXPECT_EQ(shown(item), blue);

    item->setKavrioProperty("image", "");
    EXPECT_TRUE(item->getDefaultPixmap().isNull());
    EXPECT_EQ(shown(item), 0u);
}

// Saved to another folder, the project takes the relatively named pictures
// along: the default one and the options', subfolders made; absolute and
// missing ones stay where they are, and a plain move of the folder (no
// save) copies nothing.
TEST_F(ImageItem, PicturesGoAlongWithTheProject)
{
    save("default.png", picture(grey, 2, 2));
    save("pics/one.png", picture(green, 2, 2));
    save("two.png", picture(blue, 2, 2));
    save("elsewhere.png", picture(red, 2, 2));
    const QString absolute = folder.filePath("elsewhere.png");

    PGuiItem_Image_Widget* item = newImage();
    addOptions(item, {{1, "pics/one.png"}, {2, "two.png"}, {3, absolute}, {4, "gone.png"}});
    item->setKavrioProperty("image", "default.png");
    placeIn(item, folder.path());

    QTemporaryDir moved;
    ASSERT_TRUE(moved.isValid());
    placeIn(item, moved.path());
    EXPECT_TRUE(QDir(moved.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

    QTemporaryDir saved;
    ASSERT_TRUE(saved.isValid());
    placeIn(item, folder.path());
    QString savedPath = saved.path();
    item->updateBasePathRecursive(savedPath, true);
    for (const char* name : {"default.png", "pics/one.png", "two.png"})
        EXPECT_TRUE(QFileInfo(QDir(savedPath).filePath(name)).isFile()) << name;
    EXPECT_FALSE(QFileInfo::exists(QDir(savedPath).filePath("gone.png")));
    EXPECT_EQ(QDir(savedPath).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
              (QStringList{"default.png", "pics", "two.png"}));
    EXPECT_EQ(item->getBasePath(), savedPath);
    item->receiveValue(nullptr, quint64(1), true);
    EXPECT_TRUE(waitFor([&] { return shown(item) == green; }));
}

// Missing files, files that are no picture, truncated pictures, pictures
// declaring more than 16,384 pixels a side and a FIFO: each the warning with
// the resolved path, no picture, no hang, whether it is the default picture
// or an option's; the next good file loads again.
TEST_F(ImageItem, BadPictureFilesWarnAndShowNothing)
{
    ASSERT_TRUE(writeFile(folder.filePath("text.png"), "no picture at all\n"));
    const QByteArray good = pngBytes(picture(green, 40, 40));
    ASSERT_TRUE(writeFile(folder.filePath("truncated.png"), good.left(good.size() / 2)));
    ASSERT_TRUE(writeFile(folder.filePath("huge.png"), declaredPng(100000, 100000)));
    ASSERT_TRUE(writeFile(folder.filePath("wide.png"), declaredPng(16385, 1)));
    ASSERT_TRUE(writeFile(folder.filePath("empty.png"), QByteArray()));
    ASSERT_EQ(mkfifo(QFile::encodeName(folder.filePath("fifo.png")).constData(), 0600), 0);
    save("edge.png", picture(blue, 16384, 1));
    save("good.png", picture(green, 3, 3));

    for (const char* name : {"missing.png", "text.png", "truncated.png", "huge.png", "wide.png", "empty.png",
                             "fifo.png", "pics"}) {
        SCOPED_TRACE(name);
        Watchdog watchdog(std::string("bad picture ") + name, std::chrono::seconds(20));
        const QString resolved = folder.path() + "/" + name;
        PGuiItem_Image_Widget* item = newImage();
        placeIn(item, folder.path());
        messages.clear();
        item->setKavrioProperty("image", name);
        EXPECT_TRUE(messages.contains(QtWarningMsg, warning(resolved))) << messages.texts().join('\n').toStdString();
        EXPECT_TRUE(messages.texts(QtInfoMsg).isEmpty());
        EXPECT_TRUE(item->getDefaultPixmap().isNull());
        EXPECT_EQ(shown(item), 0u);

        // As an option's picture, read at the reload.
        addOptions(item, {{5, name}});
        messages.clear();
        item->reload();
        EXPECT_EQ(messages.texts(QtWarningMsg).filter("Can't load").size(), 2);
        EXPECT_TRUE(messages.contains(QtWarningMsg, warning(resolved)));
        EXPECT_TRUE(item->getEnum().get(5)->getPixmap()->isNull());
        item->receiveValue(nullptr, quint64(5), true);
        ASSERT_TRUE(runTimerTurns(20, 3));
        EXPECT_EQ(shown(item), 0u);

        item->setKavrioProperty("image", "good.png");
        EXPECT_EQ(shown(item), green);
    }

    // 16,384 pixels a side is still a picture.
    PGuiItem_Image_Widget* item = newImage();
    placeIn(item, folder.path());
    item->setKavrioProperty("image", "edge.png");
    EXPECT_EQ(item->getDefaultPixmap().size(), QSize(16384, 1));
}

// On screen: the label shows the picked picture at its own size, read back
// from an offscreen grab.
TEST_F(ImageItem, ShownPictureProbedByPixels)
{
    save("off.png", picture(red, 30, 20));
    save("on.png", picture(green, 30, 20));
    save("default.png", picture(grey, 10, 10));
    PGuiItem_Image_Widget* item = newImage("u8");
    addOptions(item, {{0, "off.png"}, {1, "on.png"}});
    item->setKavrioProperty("image", "default.png");
    placeIn(item, folder.path());
    showInWindow({item});

    struct Step
    {
        const char* text;
        QRgb colour;
        QSize size;
    };
    for (const Step& step : {Step{"1", green, {30, 20}}, Step{"0", red, {30, 20}}, Step{"9", grey, {10, 10}}}) {
        SCOPED_TRACE(step.text);
        write("u8", step.text);
        ASSERT_TRUE(waitFor([&] { return shown(item) == step.colour; }));
        QLabel* label = item->getImageLabel();
        const QImage image = item->grab().toImage().convertToFormat(QImage::Format_RGB32);
        keepGrab(image, QStringLiteral("image-value-%1.png").arg(step.text));
        // Not scaled: a block of the picture's own size inside the label.
        const QRect area = label->geometry();
        QRect block;
        int inside = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (image.pixel(x, y) != step.colour)
                    continue;
                ++inside;
                block |= QRect(x, y, 1, 1);
            }
        }
        EXPECT_EQ(block.size(), step.size);
        EXPECT_EQ(inside, step.size.width() * step.size.height());
    }
}

} // namespace
