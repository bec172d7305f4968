#ifndef BROWSERBOXMODELFILTER_H
#define BROWSERBOXMODELFILTER_H

#include "qvkavrio_export.h"

#include <QSortFilterProxyModel>

// The proxy between the project model and the browser's tree: it narrows
// the rows to one section of the project (signals, layout, interface,
// protocol, configuration, or all of them) and shows only the columns the
// browser offers (path, object, title and the live-update check box).
class QVKAVRIO_EXPORT BrowserBoxModelFilter : public QSortFilterProxyModel
{
    Q_OBJECT

public:
    // The sections, as the browser's selector offers them.
    enum ViewMode : unsigned int
    {
        ViewMode_all = 0,
        ViewMode_signal = 1,
        ViewMode_layout = 2,
        ViewMode_interface = 3,
        ViewMode_protocol = 4,
        ViewMode_configuration = 5
    };

    BrowserBoxModelFilter(unsigned int viewMode, QObject* parent);
    ~BrowserBoxModelFilter() override;

    // Any other mode than the six above hides every row.
    void setViewMode(unsigned int mode);
    unsigned int getViewMode() const { return viewMode; }

protected:
    // A row shows when it belongs to the mode's section: its nearest scope
    // root (itself when it is one) is that section's root kind. Rows below a
    // hidden row stay hidden.
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;
    bool filterAcceptsColumn(int sourceColumn, const QModelIndex& sourceParent) const override;

private:
    unsigned int viewMode;
};

#endif // BROWSERBOXMODELFILTER_H
