#include "PlatformDropTarget.h"

#include <QHash>

// Built where Qt has its X11 platform (cmake/KavrioPlatform.cmake), as the
// rest of the drag outcome is.
#if defined(KAVRIO_X11_DRAG_OUTCOME)
#include "XdndAtoms.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QX11Info>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#endif

namespace {

// The proxies found for windows that name one, by the window named: their
// answers may come in the name of either. Few windows name a proxy (a
// desktop's root window, now and then a program's window).
QHash<quint32, quint32>& proxiesFound()
{
    static QHash<quint32, quint32> proxies;
    return proxies;
}

} // namespace

QPoint PlatformDropTarget::toRootPixel(const QPoint& globalPosition, const ScreenScale& screen)
{
    const QPoint origin = screen.geometry.topLeft();
    return (globalPosition - origin) * screen.factor + origin;
}

quint32 PlatformDropTarget::answeringWindow(quint32 window)
{
    return proxiesFound().value(window, window);
}

void PlatformDropTarget::windowGone(quint32 window)
{
    QHash<quint32, quint32>& proxies = proxiesFound();
    proxies.remove(window);
    for (auto named = proxies.begin(); named != proxies.end();) {
        if (named.value() == window)
            named = proxies.erase(named);
        else
            ++named;
    }
}

#if defined(KAVRIO_X11_DRAG_OUTCOME)
namespace {

// The window that shows the pixmap of the drag running now, if one does:
// Qt scales the drag's positions with its screen and never takes it for a
// target.
const QWindow* dragPixmapWindow()
{
    for (const QWindow* window : QGuiApplication::allWindows()) {
        if (window->isVisible() && qstrcmp(window->metaObject()->className(), "QShapedPixmapWindow") == 0)
            return window;
    }
    return nullptr;
}

struct FreeReply
{
    void operator()(void* reply) const { std::free(reply); }
};
template<typename Reply>
using ReplyPointer = std::unique_ptr<Reply, FreeReply>;

// What the search needs of the connection, asked once per connection.
struct Server
{
    xcb_connection_t* connection = nullptr;
    xcb_atom_t aware = XCB_NONE;
    xcb_atom_t proxy = XCB_NONE;
    // The shape extension, and its input shapes (version 1.1): Qt checks
    // a target's shapes only where the server has them.
    bool hasShapes = false;
    bool hasInputShapes = false;

    static const Server* of(xcb_connection_t* connection)
    {
        static Server server;
        if (server.connection != connection) {
            server = Server();
            const XdndAtoms* atoms = XdndAtoms::get();
            if (!atoms)
                return nullptr;
            server.aware = atoms->aware;
            server.proxy = atoms->proxy;
            const xcb_query_extension_reply_t* shape = xcb_get_extension_data(connection, &xcb_shape_id);
            if (shape && shape->present) {
                server.hasShapes = true;
                const ReplyPointer<xcb_shape_query_version_reply_t> version(
                    xcb_shape_query_version_reply(connection, xcb_shape_query_version(connection), nullptr));
                server.hasInputShapes = version
                    && (version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 1));
            }
            server.connection = connection;
        }
        return &server;
    }
};

// One search for the window under a point of the root. A reply that does
// not come means that a window went away while it was searched: Qt, which
// searches the same tree a moment later, may have seen it otherwise.
class Search
{
public:
    Search(const Server& server, xcb_window_t root, xcb_window_t pixmapWindow)
        : server(server)
        , connection(server.connection)
        , root(root)
        , pixmapWindow(pixmapWindow)
    {
    }

    bool unsure = false;

    // The window the drag's messages name at that point; XCB_NONE when no
    // window takes drops there.
    xcb_window_t targetAt(const QPoint& point)
    {
        const ReplyPointer<xcb_translate_coordinates_reply_t> top(xcb_translate_coordinates_reply(
            connection,
            xcb_translate_coordinates(connection, root, root, int16_t(point.x()), int16_t(point.y())), nullptr));
        if (!top) {
            // Qt keeps the target of the motion before.
            unsure = true;
            return XCB_NONE;
        }
        xcb_window_t target = top->child;
        if (target != XCB_NONE && target != root) {
            // Down through the windows that hold the point, to the first
            // that takes drops.
            xcb_window_t from = root;
            int16_t x = top->dst_x;
            int16_t y = top->dst_y;
            while (target != XCB_NONE) {
                const ReplyPointer<xcb_translate_coordinates_reply_t> step(xcb_translate_coordinates_reply(
                    connection, xcb_translate_coordinates(connection, from, target, x, y), nullptr));
                if (!step) {
                    unsure = true;
                    target = XCB_NONE;
                    break;
                }
                x = step->dst_x;
                y = step->dst_y;
                from = target;
                if (takesDrops(target))
                    break;
                target = step->child;
            }
            // None on that path: the first window that takes drops and
            // holds the point, whatever lies over it; else the innermost
            // window there.
            if (target == XCB_NONE || target == pixmapWindow) {
                target = deepestAt(point, root, searchDepth, true);
                if (target == XCB_NONE)
                    target = deepestAt(point, root, searchDepth, false);
            }
        }
        // Over no top-level window: the desktop.
        return target != XCB_NONE ? target : root;
    }

    // The window that names `window` as its proxy, where it names one that
    // names itself; else XCB_NONE.
    xcb_window_t proxyOf(xcb_window_t window)
    {
        const xcb_window_t proxy = proxyNamedBy(window);
        if (proxy == XCB_NONE)
            return XCB_NONE;
        // A proxy that is gone (a desktop that ended and left its name on
        // the root window) is none, for Qt as here.
        return proxyNamedBy(proxy, false) == proxy ? proxy : XCB_NONE;
    }

    bool takesDrops(xcb_window_t window)
    {
        const ReplyPointer<xcb_get_property_reply_t> aware(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, server.aware, XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
            nullptr));
        if (!aware)
            unsure = true;
        return aware && aware->type != XCB_NONE;
    }

private:
    // As deep as Qt's second search goes.
    static constexpr int searchDepth = 6;

    // The window `window` names as its proxy. With `mustExist`, a window
    // that is gone makes the search unsure.
    xcb_window_t proxyNamedBy(xcb_window_t window, bool mustExist = true)
    {
        const ReplyPointer<xcb_get_property_reply_t> named(xcb_get_property_reply(
            connection, xcb_get_property(connection, 0, window, server.proxy, XCB_ATOM_WINDOW, 0, 1), nullptr));
        if (!named) {
            unsure = unsure || mustExist;
            return XCB_NONE;
        }
        if (named->type != XCB_ATOM_WINDOW || xcb_get_property_value_length(named.get()) < 4)
            return XCB_NONE;
        return *static_cast<const xcb_window_t*>(xcb_get_property_value(named.get()));
    }

    // The window at `point` (in the coordinates of `window`'s parent) in
    // `window` and its children `levels` deep, topmost first: with
    // `takingDropsOnly` the first that takes drops and whose shapes hold the
    // point, else also the innermost window there.
    xcb_window_t deepestAt(const QPoint& point, xcb_window_t window, int levels, bool takingDropsOnly)
    {
        if (window == pixmapWindow || levels == 0)
            return XCB_NONE;
        const ReplyPointer<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
        if (!attributes) {
            unsure = true;
            return XCB_NONE;
        }
        if (attributes->map_state != XCB_MAP_STATE_VIEWABLE)
            return XCB_NONE;
        const ReplyPointer<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
        if (!geometry) {
            unsure = true;
            return XCB_NONE;
        }
        const QRect area(geometry->x, geometry->y, geometry->width, geometry->height);
        if (!area.contains(point))
            return XCB_NONE;
        const QPoint inside = point - area.topLeft();
        bool holdsPoint = !takingDropsOnly;
        if (takesDrops(window)) {
            // Where the server has only bounding shapes, Qt does not look
            // at them in its first pass: it takes such a window only as the
            // innermost one.
            if (server.hasInputShapes)
                holdsPoint = shapeHolds(window, XCB_SHAPE_SK_INPUT, inside);
            if (holdsPoint && server.hasShapes)
                holdsPoint = shapeHolds(window, XCB_SHAPE_SK_BOUNDING, inside);
            if (!server.hasShapes && !server.hasInputShapes)
                holdsPoint = true;
            if (holdsPoint)
                return window;
        }
        const ReplyPointer<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
        if (!tree) {
            unsure = true;
            return XCB_NONE;
        }
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int child = xcb_query_tree_children_length(tree.get()) - 1; child >= 0; --child) {
            const xcb_window_t found = deepestAt(inside, children[child], levels - 1, takingDropsOnly);
            if (found != XCB_NONE)
                return found;
        }
        return holdsPoint ? window : XCB_NONE;
    }

    // Whether that shape of the window (its rectangles, the window's own
    // rectangle where it has none set) holds the point.
    bool shapeHolds(xcb_window_t window, xcb_shape_sk_t kind, const QPoint& inside)
    {
        const ReplyPointer<xcb_shape_get_rectangles_reply_t> shape(xcb_shape_get_rectangles_reply(
            connection, xcb_shape_get_rectangles(connection, window, kind), nullptr));
        if (!shape) {
            unsure = true;
            return false;
        }
        const xcb_rectangle_t* rectangles = xcb_shape_get_rectangles_rectangles(shape.get());
        const int count = xcb_shape_get_rectangles_rectangles_length(shape.get());
        for (int index = 0; index < count; ++index) {
            const xcb_rectangle_t& rectangle = rectangles[index];
            if (QRect(rectangle.x, rectangle.y, rectangle.width, rectangle.height).contains(inside))
                return true;
        }
        return false;
    }

    const Server& server;
    xcb_connection_t* const connection;
    const xcb_window_t root;
    const xcb_window_t pixmapWindow;
};

// This program's window of that id, where Qt handles the drop itself (not
// a desktop window: Qt sends to that one as to another program's).
bool isOwnWindow(xcb_window_t window)
{
    for (const QWindow* own : QGuiApplication::allWindows()) {
        if (own->handle() && own->winId() == window && own->type() != Qt::Desktop)
            return true;
    }
    return false;
}

} // namespace

PlatformDropTarget::Found PlatformDropTarget::at(const QPoint& globalPosition, const QScreen* scaledBy)
{
    if (!QX11Info::isPlatformX11())
        return Found();
    const quint32 root = pointerRoot();
    if (root == 0)
        return Found();
    return atRootPixel(rootPixelAt(globalPosition, scaledBy), root);
}

QPoint PlatformDropTarget::rootPixelAt(const QPoint& globalPosition, const QScreen* scaledBy)
{
    if (!QX11Info::isPlatformX11())
        return globalPosition;
    // Qt scales a motion's position with the screen its drag's pixmap window
    // is on, or without one with the primary screen.
    const QWindow* pixmapWindow = scaledBy ? nullptr : dragPixmapWindow();
    const QScreen* screen = scaledBy                                 ? scaledBy
        : pixmapWindow && pixmapWindow->screen() ? pixmapWindow->screen()
                                                 : QGuiApplication::primaryScreen();
    if (!screen)
        return globalPosition;
    ScreenScale scale;
    scale.geometry = screen->geometry();
    scale.factor = screen->devicePixelRatio() > 0 ? screen->devicePixelRatio() : 1.0;
    return toRootPixel(globalPosition, scale);
}

quint32 PlatformDropTarget::pointerRoot()
{
    if (!QX11Info::isPlatformX11())
        return 0;
    xcb_connection_t* connection = QX11Info::connection();
    if (!connection || xcb_connection_has_error(connection))
        return 0;
    const xcb_window_t appRoot = QX11Info::appRootWindow();
    if (xcb_setup_roots_length(xcb_get_setup(connection)) <= 1)
        return appRoot;
    const ReplyPointer<xcb_query_pointer_reply_t> pointer(
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, appRoot), nullptr));
    return pointer ? pointer->root : 0;
}

PlatformDropTarget::Found PlatformDropTarget::atRootPixel(const QPoint& rootPixel, quint32 searchedRoot)
{
    Found found;
    if (!QX11Info::isPlatformX11())
        return found;
    xcb_connection_t* connection = QX11Info::connection();
    if (!connection || xcb_connection_has_error(connection))
        return found;
    const Server* server = Server::of(connection);
    if (!server)
        return found;
    const QWindow* pixmapWindow = dragPixmapWindow();
    const xcb_window_t root = searchedRoot != 0 ? searchedRoot : QX11Info::appRootWindow();
    Search search(*server, root, pixmapWindow && pixmapWindow->handle() ? xcb_window_t(pixmapWindow->winId()) : XCB_NONE);
    const xcb_window_t target = search.targetAt(rootPixel);
    const xcb_window_t proxy = target != XCB_NONE ? search.proxyOf(target) : XCB_NONE;
    const xcb_window_t receiver = proxy != XCB_NONE ? proxy : target;
    const bool takesDrops = receiver != XCB_NONE && search.takesDrops(receiver);
    if (search.unsure)
        return found;
    // What the window names now: an id that came back on a new window
    // naming none has its answers filed under itself again.
    QHash<quint32, quint32>& proxies = proxiesFound();
    if (proxy != XCB_NONE) {
        if (proxies.size() >= 64 && !proxies.contains(target))
            proxies.clear();
        proxies.insert(target, proxy);
    } else if (target != XCB_NONE) {
        proxies.remove(target);
    }
    if (!takesDrops) {
        found.kind = Found::Kind::nothing;
        return found;
    }
    found.target = target;
    found.receiver = receiver;
    found.kind = isOwnWindow(target) ? Found::Kind::ownWindow : Found::Kind::otherProgram;
    return found;
}

#else

PlatformDropTarget::Found PlatformDropTarget::at(const QPoint&, const QScreen*)
{
    return Found();
}

PlatformDropTarget::Found PlatformDropTarget::atRootPixel(const QPoint&, quint32)
{
    return Found();
}

QPoint PlatformDropTarget::rootPixelAt(const QPoint& globalPosition, const QScreen*)
{
    return globalPosition;
}

quint32 PlatformDropTarget::pointerRoot()
{
    return 0;
}

#endif
