#include "LogCapture.h"
#include "QtPrinters.h"
#include "QvXmlStore.h"
#include "QvXmlStore_Node.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

// Nodes and attributes share memory blocks, which go back to the heap when
// the last object in them is deleted. These tests hold objects of one block
// past the deletion of their neighbours, their store and the thread that
// made them; under the address sanitizer every access to a block given back
// too early is reported, and a deleted object must read as poisoned.

namespace {

using Node = QvXmlStore_Node;
using NodePtr = std::unique_ptr<Node>;

QString writeFile(const QTemporaryDir& dir, const QByteArray& bytes)
{
    const QString path = dir.filePath("in.xml");
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    return path;
}

// A document of many small records, so that its nodes fill several blocks.
QByteArray records(int count)
{
    QByteArray bytes = "<?xml version=\"1.0\"?>\n<list>\n";
    for (int i = 0; i < count; ++i)
        bytes += "  <r id=\"" + QByteArray::number(i) + "\" kind='k'><v>" + QByteArray::number(i * 7) + "</v></r>\n";
    return bytes + "</list>\n";
}

class Slab : public ::testing::TestWithParam<bool> // true: DOM reading, false: raw
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    std::unique_ptr<QvXmlStore> opened(const QByteArray& bytes)
    {
        auto store = std::make_unique<QvXmlStore>(QString{});
        EXPECT_TRUE(store->open(writeFile(dir, bytes), GetParam(), true, true));
        return store;
    }

    LogCapture log;
    QTemporaryDir dir;
};

// Records taken out of a store stay whole after the store and the rest of
// its tree are gone, and write what they held.
TEST_P(Slab, TakenNodesOutliveTheirStore)
{
    std::vector<NodePtr> kept;
    std::vector<QString> expected;
    {
        auto store = opened(records(3000));
        Node* list = store->root->getNodeByName("list", false);
        ASSERT_NE(list, nullptr);
        const int count = list->children.size();
        ASSERT_GE(count, 3000);
        for (int index = count - 1; index >= 0; index -= 97) {
            expected.push_back(list->children.at(index)->toString(false, 0, 0, false));
            kept.emplace_back(list->takeAt(index));
        }
    }
    std::vector<QString> written;
    for (const NodePtr& node : kept)
        written.push_back(node->toString(false, 0, 0, false));
    EXPECT_EQ(written, expected);
}

// Deleting single nodes and attributes in random order, with new ones made
// in between, leaves every other object as it was.
TEST_P(Slab, RandomDeletionsLeaveTheRestIntact)
{
    auto store = opened(records(2000));
    Node* list = store->root->getNodeByName("list", false);
    ASSERT_NE(list, nullptr);
    std::mt19937 random(53);
    for (int round = 0; round < 1500 && list->children.size() > 1; ++round) {
        const int index = int(random() % uint(list->children.size()));
        Node* record = list->children.at(index);
        switch (round % 3) {
        case 0:
            list->deleteAt(index);
            break;
        case 1:
            record->deleteAttribute(QStringLiteral("kind"));
            record->addAttribute(QStringLiteral("extra"), QString::number(round));
            break;
        default:
            list->insertNode(index, record->clone());
            break;
        }
    }
    // Every record still reads as one: its id, its value seven times the id.
    for (const Node* record : list->children) {
        if (record->type != Node::Type_element)
            continue;
        const QvXmlStore_Attribute* id = record->getAttribute(QStringLiteral("id"));
        ASSERT_NE(id, nullptr);
        EXPECT_EQ(record->getNodeValueByName(QStringLiteral("v"), false), QString::number(id->value.toInt() * 7));
    }
}

// A tree made on a thread that has ended is written and deleted on another,
// and one made here is deleted on a thread of its own.
TEST_P(Slab, NodesCrossThreads)
{
    NodePtr made;
    QString expected;
    std::thread maker([&] {
        auto store = opened(records(500));
        expected = store->root->toString(false, 0, 0, false);
        made = NodePtr(store->root->clone());
    });
    maker.join();
    EXPECT_EQ(made->toString(false, 0, 0, false), expected);

    auto store = opened(records(500));
    Node* taken = store->root->takeAt(store->root->getNodeIndex(QStringLiteral("list")));
    ASSERT_NE(taken, nullptr);
    std::thread deleter([taken] { delete taken; });
    deleter.join();
    made.reset();
}

INSTANTIATE_TEST_SUITE_P(Reading, Slab, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "dom" : "raw"; });

#if defined(__SANITIZE_ADDRESS__)
// A deleted node and a deleted attribute read as freed memory, though their
// block lives on for its other objects: a use after delete is reported.
TEST(SlabMemory, DeletedObjectsArePoisoned)
{
    NodePtr neighbour(new Node(QStringLiteral("kept"), Node::Type_element, false));
    auto* node = new Node(QStringLiteral("gone"), Node::Type_element, false);
    QvXmlStore_Attribute* attribute = neighbour->addAttribute(QStringLiteral("a"), QStringLiteral("1"));
    const char* nodeFirst = reinterpret_cast<const char*>(node);
    const char* nodeLast = nodeFirst + sizeof(Node) - 1;
    const char* attributeFirst = reinterpret_cast<const char*>(attribute);
    EXPECT_FALSE(__asan_address_is_poisoned(nodeFirst));
    EXPECT_FALSE(__asan_address_is_poisoned(nodeLast));
    EXPECT_FALSE(__asan_address_is_poisoned(attributeFirst));
    delete node;
    neighbour->deleteAttribute(attribute);
    EXPECT_TRUE(__asan_address_is_poisoned(nodeFirst));
    EXPECT_TRUE(__asan_address_is_poisoned(nodeLast));
    EXPECT_TRUE(__asan_address_is_poisoned(attributeFirst));
    EXPECT_FALSE(__asan_address_is_poisoned(neighbour.get()));
}
#endif

} // namespace
