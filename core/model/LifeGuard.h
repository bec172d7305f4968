#ifndef LIFEGUARD_H
#define LIFEGUARD_H

// Tells code that calls out to receivers whether an object it works on was
// deleted by one of them, without touching the object's memory.
//
// The watched object holds an Anchor; code that is about to call out puts a
// LifeGuard on the stack for it and asks alive() after each call. When the
// anchor goes with its object, every guard watching it turns dead. The
// guards of an anchor form a doubly linked list, so they may be made, moved
// and dropped in any order; all of it is pointer work, with no allocation
// and no atomic operation (signals and ports live on the GUI thread).
class LifeGuard
{
public:
    class Anchor
    {
    public:
        Anchor() = default;
        // An anchor belongs to its object: a copy of the object is another
        // object, watched by nobody yet.
        Anchor(const Anchor&) {}
        Anchor& operator=(const Anchor&) { return *this; }
        ~Anchor()
        {
            for (LifeGuard* guard = first; guard;) {
                LifeGuard* following = guard->next;
                guard->anchor = nullptr;
                guard->previous = nullptr;
                guard->next = nullptr;
                guard = following;
            }
        }

    private:
        friend class LifeGuard;
        LifeGuard* first = nullptr;
    };

    // Watches nothing: dead.
    LifeGuard() = default;
    explicit LifeGuard(Anchor& anchor) { attach(&anchor); }
    LifeGuard(const LifeGuard&) = delete;
    LifeGuard& operator=(const LifeGuard&) = delete;
    LifeGuard(LifeGuard&& other) noexcept { takeOver(other); }
    LifeGuard& operator=(LifeGuard&& other) noexcept
    {
        if (this != &other) {
            detach();
            takeOver(other);
        }
        return *this;
    }
    ~LifeGuard() { detach(); }

    bool alive() const { return anchor != nullptr; }

private:
    void attach(Anchor* newAnchor)
    {
        anchor = newAnchor;
        next = anchor->first;
        if (next)
            next->previous = this;
        anchor->first = this;
    }
    void detach()
    {
        if (!anchor)
            return;
        if (previous)
            previous->next = next;
        else
            anchor->first = next;
        if (next)
            next->previous = previous;
        anchor = nullptr;
        previous = nullptr;
        next = nullptr;
    }
    // Takes the other guard's place in its anchor's list.
    void takeOver(LifeGuard& other)
    {
        anchor = other.anchor;
        previous = other.previous;
        next = other.next;
        if (anchor) {
            if (previous)
                previous->next = this;
            else
                anchor->first = this;
            if (next)
                next->previous = this;
        }
        other.anchor = nullptr;
        other.previous = nullptr;
        other.next = nullptr;
    }

    Anchor* anchor = nullptr;
    LifeGuard* previous = nullptr;
    LifeGuard* next = nullptr;
};

#endif // LIFEGUARD_H
