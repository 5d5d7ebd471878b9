/*
 * Shows the controls a window paints without widgets to assistive technology as children of that
 * window. While a TAccessibleWindowFactory lives, Qt calls CreateWindowAccessible for its objects
 * and gets a TWindowAccessible for each TAccessibleWindow. That object creates one TItemAccessible
 * per list position on demand, registers it with Qt and keeps the id. Items store only the window
 * and their position and fetch the current data from AccessibleItems for each answer.
 * AnnounceAccessibleItemChanged reaches an item by the same route to report a new description.
 */
#include "QtAccessibility.hpp"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QPointer>
#include <QWindow>
#include <optional>

namespace {

QString TextOf(const std::string& Text)
{
    return QString::fromUtf8(Text.data(), static_cast<qsizetype>(Text.size()));
}

// One windowless control, found again by its place in the window's list on every question, so
// that what assistive technology reads is what the window paints at that moment.
class TItemAccessible final : public QAccessibleInterface
{
public:
    TItemAccessible(TAccessibleWindow* Window, int Index) : FWindow(Window), FIndex(Index) {}

    // Turns false when the window is gone or its list has become too short: if five items shrink
    // to three, positions 3 and 4 are invalid, though their interfaces stay registered.
    bool isValid() const override { return Item().has_value(); }
    // No QObject stands behind an item, so Qt cannot find it through one; the window reaches it by
    // its registered id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return FWindow ? FWindow->windowHandle() : nullptr; }

    QAccessibleInterface* childAt(int /*X*/, int /*Y*/) const override { return nullptr; }
    QAccessibleInterface* parent() const override
    {
        return FWindow ? QAccessible::queryAccessibleInterface(FWindow.data()) : nullptr;
    }
    QAccessibleInterface* child(int /*Index*/) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface* /*Child*/) const override { return -1; }

    QString text(QAccessible::Text Kind) const override
    {
        const std::optional<TNativeAccessibleItem> item = Item();
        if (!item)
            return {};
        switch (Kind) {
        case QAccessible::Name:
            return TextOf(item->Name);
        case QAccessible::Description:
            return TextOf(item->Description);
        default:
            return {};
        }
    }
    void setText(QAccessible::Text /*Kind*/, const QString& /*Text*/) override {}

    // On the screen, as assistive technology measures everything.
    QRect rect() const override
    {
        const std::optional<TNativeAccessibleItem> item = Item();
        if (!item)
            return {};
        const TNativeRect& bounds = item->Bounds;
        // Item has returned a value, so FWindow is not null here. Bounds are relative to the
        // window: with its origin at (100, 200), an item at (10, 20) is reported at (110, 220),
        // its size unchanged.
        return {FWindow->mapToGlobal(QPoint(bounds.Left, bounds.Top)),
                QSize(bounds.Width, bounds.Height)};
    }
    QAccessible::Role role() const override { return QAccessible::Graphic; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        // Visibility is the window's; an item has no state of its own here.
        state.invisible = !FWindow || !FWindow->isVisible();
        return state;
    }

private:
    // Only the upper end of FIndex is checked, so an item must be created with an index of zero or
    // more.
    std::optional<TNativeAccessibleItem> Item() const
    {
        if (!FWindow)
            return std::nullopt;
        std::vector<TNativeAccessibleItem> items = FWindow->AccessibleItems();
        if (FIndex >= static_cast<int>(items.size()))
            return std::nullopt;
        // The vector is this call's own, so the element can be moved out of it.
        return std::move(items[static_cast<std::size_t>(FIndex)]);
    }

    // Becomes null when the window is destroyed, so an item that is still held afterwards gives
    // empty answers instead of following a dead pointer.
    QPointer<TAccessibleWindow> FWindow;
    int FIndex;
};

// Qt shows a plain top-level widget as a "filler"; this one is a frame, and its windowless
// controls come before its child widgets, in the order the window paints them.
class TWindowAccessible final : public QAccessibleWidget
{
public:
    explicit TWindowAccessible(TAccessibleWindow* Window)
        : QAccessibleWidget(Window, QAccessible::Window)
    {
    }

    // Qt's cache owns the item interfaces it handed out; they go with the window's.
    ~TWindowAccessible() override
    {
        for (const QAccessible::Id id : FItemIds)
            QAccessible::deleteAccessibleInterface(id);
    }

    // A copy would hold the same ids, and both destructors would delete the same interfaces.
    TWindowAccessible(const TWindowAccessible&) = delete;
    TWindowAccessible& operator=(const TWindowAccessible&) = delete;

    QString text(QAccessible::Text Kind) const override
    {
        if (Kind == QAccessible::Name)
            return widget()->windowTitle();
        return QAccessibleWidget::text(Kind);
    }

    int ItemCount() const { return static_cast<int>(Window()->AccessibleItems().size()); }

    // The items are counted anew on each call. With three items and two child widgets, children 0
    // to 2 are items and 3 to 4 are widgets, so child(4) asks the base class for its child 1.
    int childCount() const override { return ItemCount() + QAccessibleWidget::childCount(); }

    QAccessibleInterface* child(int Index) const override
    {
        if (Index < 0)
            return nullptr;
        const int items = ItemCount();
        return Index < items ? Item(Index) : QAccessibleWidget::child(Index - items);
    }

    int indexOfChild(const QAccessibleInterface* Child) const override
    {
        // An item's position in FItemIds is its child index. An item not yet handed out has no
        // interface a caller could ask about, so searching the ids is enough.
        for (std::size_t i = 0; i < FItemIds.size(); ++i)
            if (QAccessible::accessibleInterface(FItemIds[i]) == Child)
                return static_cast<int>(i);
        const int index = QAccessibleWidget::indexOfChild(Child);
        // Not found has to stay -1: with three items, shifting it would give 2, the index of a
        // real child.
        return index < 0 ? index : index + ItemCount();
    }

    QAccessibleInterface* childAt(int X, int Y) const override
    {
        // Child widgets are asked first although they are numbered last, because they lie on top
        // of what the window itself paints. Where items overlap, the first in the list wins.
        if (QAccessibleInterface* widgetChild = QAccessibleWidget::childAt(X, Y))
            return widgetChild;
        const int items = ItemCount();
        for (int i = 0; i < items; ++i)
            if (QAccessibleInterface* item = Item(i); item->rect().contains(X, Y))
                return item;
        return nullptr;
    }

private:
    // The cast holds because the constructor accepts nothing but a TAccessibleWindow.
    TAccessibleWindow* Window() const { return static_cast<TAccessibleWindow*>(widget()); }

    QAccessibleInterface* Item(int Index) const
    {
        // Fills every position up to Index, so that FItemIds[i] stands for item i. With two made,
        // asking for index 4 creates 2, 3 and 4. The list does not shrink when the window shows
        // fewer items; later calls use the same interfaces again.
        while (static_cast<int>(FItemIds.size()) <= Index) {
            auto* item = new TItemAccessible(Window(), static_cast<int>(FItemIds.size()));
            FItemIds.push_back(QAccessible::registerAccessibleInterface(item));
        }
        return QAccessible::accessibleInterface(FItemIds[static_cast<std::size_t>(Index)]);
    }

    // Mutable because Qt asks for children through const methods, and those create the items on
    // first use.
    mutable std::vector<QAccessible::Id> FItemIds;
};

QAccessibleInterface* CreateWindowAccessible(const QString& /*ClassName*/, QObject* Object)
{
    if (auto* window = dynamic_cast<TAccessibleWindow*>(Object))
        return new TWindowAccessible(window);
    // Null tells Qt that this factory does not handle the object, so it goes on looking elsewhere.
    return nullptr;
}

} // namespace

TAccessibleWindowFactory::TAccessibleWindowFactory()
{
    QAccessible::installFactory(CreateWindowAccessible);
}

TAccessibleWindowFactory::~TAccessibleWindowFactory()
{
    QAccessible::removeFactory(CreateWindowAccessible);
}

void AnnounceAccessibleItemChanged(TAccessibleWindow& Window, int Index)
{
    // Tested first, so that no interfaces are built when nothing is listening.
    if (!QAccessible::isActive())
        return;
    // The cast gives null when the window's interface is not one made here, and the announcement
    // is then dropped.
    auto* window = dynamic_cast<TWindowAccessible*>(QAccessible::queryAccessibleInterface(&Window));
    if (window == nullptr || Index < 0 || Index >= window->ItemCount())
        return;
    // child creates the item if nobody has asked for it yet, so a change can be announced before
    // the first visit. The index check above keeps it from returning a child widget.
    QAccessibleEvent event(window->child(Index), QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
}
