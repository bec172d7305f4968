#ifndef QVXMLSTORE_SLAB_H
#define QVXMLSTORE_SLAB_H

#include <cstddef>

// The memory of store nodes and attributes: a big document has hundreds of
// thousands of them, and a heap block each makes building, writing and
// deleting the tree slow (many small blocks to hand out, merge and free, all
// over the address space). Objects are placed one after another in shared
// blocks instead; a block goes back to the heap when the last object in it is
// deleted, so any object can still be deleted on its own, outlive the tree it
// was made for, or be deleted on another thread. Internal to the library.
class QvXmlStore_Slab
{
public:
    // Memory for one object of `size` bytes, aligned for any store class.
    static void* allocate(std::size_t size);
    // Gives back memory from allocate for an object of the same size.
    static void release(void* object, std::size_t size);
};

#endif // QVXMLSTORE_SLAB_H
