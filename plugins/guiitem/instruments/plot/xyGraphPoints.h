#ifndef XYGRAPHPOINTS_H
#define XYGRAPHPOINTS_H

#include <QPointF>

#include <cstddef>
#include <iterator>
#include <vector>

// The buffered points of a plotted channel, oldest first: a ring over one
// block of memory that grows to the buffer depth and is then reused, so a
// full buffer appends and drops without allocating, and the points lie in at
// most two contiguous runs for the loops that place them on screen.
class xyGraphPoints
{
public:
    class const_iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = QPointF;
        using difference_type = std::ptrdiff_t;
        using pointer = const QPointF*;
        using reference = const QPointF&;

        const_iterator(const xyGraphPoints* points, std::size_t index)
            : points(points), index(index)
        {
        }
        const QPointF& operator*() const { return (*points)[index]; }
        const QPointF* operator->() const { return &(*points)[index]; }
        const_iterator& operator++()
        {
            ++index;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return index == other.index; }
        bool operator!=(const const_iterator& other) const { return index != other.index; }

    private:
        const xyGraphPoints* points;
        std::size_t index;
    };

    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    // The i-th point, oldest first.
    const QPointF& operator[](std::size_t i) const
    {
        const std::size_t position = head + i;
        return storage[position < storage.size() ? position : position - storage.size()];
    }
    const QPointF& front() const { return storage[head]; }
    const QPointF& back() const { return (*this)[count - 1]; }
    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, count); }

    void push_back(const QPointF& point)
    {
        if (count == storage.size())
            grow();
        const std::size_t position = head + count;
        storage[position < storage.size() ? position : position - storage.size()] = point;
        ++count;
    }
    void pop_front()
    {
        head = head + 1 == storage.size() ? 0 : head + 1;
        --count;
    }
    // Drops the points and the memory they held.
    void clear()
    {
        std::vector<QPointF>().swap(storage);
        head = 0;
        count = 0;
    }

    // The points as two contiguous runs, the first run the older.
    struct Runs
    {
        const QPointF* first;
        std::size_t firstCount;
        const QPointF* second;
        std::size_t secondCount;
    };
    Runs runs() const
    {
        const std::size_t firstCount = count < storage.size() - head ? count : storage.size() - head;
        return {storage.data() + head, firstCount, storage.data(), count - firstCount};
    }

private:
    // Twice the room (at least 64 points), the points moved to the front in
    // order.
    void grow()
    {
        std::vector<QPointF> larger(storage.size() < 32 ? 64 : storage.size() * 2);
        for (std::size_t i = 0; i < count; ++i)
            larger[i] = (*this)[i];
        storage.swap(larger);
        head = 0;
    }

    std::vector<QPointF> storage;
    std::size_t head = 0;
    std::size_t count = 0;
};

#endif // XYGRAPHPOINTS_H
