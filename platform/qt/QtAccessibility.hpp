#pragma once

#include "NativeDriver.hpp"

#include <QWidget>
#include <vector>

// A top-level window that paints controls of its own, without widgets behind them. Assistive
// technology sees it as a frame named by its title, holding those controls as images (their
// names, rectangles and descriptions from AccessibleItems) beside its child widgets.
class TAccessibleWindow : public QWidget
{
public:
    using QWidget::QWidget;

    virtual std::vector<TNativeAccessibleItem> AccessibleItems() const = 0;
};

// While it lives, assistive technology gets the interfaces above for every TAccessibleWindow.
class TAccessibleWindowFactory
{
public:
    TAccessibleWindowFactory();
    ~TAccessibleWindowFactory();
    TAccessibleWindowFactory(const TAccessibleWindowFactory&) = delete;
    TAccessibleWindowFactory& operator=(const TAccessibleWindowFactory&) = delete;
};

// Tells assistive technology, when any is listening, that the control at Index in the
// window's AccessibleItems describes itself differently now; screen readers keep what they read
// last until told.
void AnnounceAccessibleItemChanged(TAccessibleWindow& Window, int Index);
