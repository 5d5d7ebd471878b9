/*
 * Drives the GUI from inside Qt's event loops, where a modal box or a running application would
 * otherwise block the test. Message boxes are caught by an application-wide event filter and
 * answered by a queued call; scripts are queued the same way, then find windows and send them
 * input.
 */
#include "GuiTestSupport.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

ErrorBoxAnswerer::ErrorBoxAnswerer()
{
    // A filter on the application object sees events for every object in the main thread, so boxes
    // need no registration.
    qApp->installEventFilter(this);
}

ErrorBoxAnswerer::~ErrorBoxAnswerer()
{
    qApp->removeEventFilter(this);
}

bool ErrorBoxAnswerer::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Event->type() == QEvent::Show)
        if (auto* box = qobject_cast<QMessageBox*>(Watched))
            // Queued, so it runs in the box's own loop, once the box is up.
            QMetaObject::invokeMethod(
                box, [this, box] { Answer(*box); }, Qt::QueuedConnection);
    // False lets the event go on to the box, which still has to show itself.
    return false;
}

void ErrorBoxAnswerer::Answer(QMessageBox& Box)
{
    SeenBox seen;
    seen.Caption = Box.windowTitle();
    seen.Text = Box.text();
    seen.Icon = Box.icon();
    seen.Buttons = Box.standardButtons();
    seen.ApplicationModal = Box.windowModality() == Qt::ApplicationModal;
    seen.ActiveModal = QApplication::activeModalWidget() == &Box;
    // Recorded before WhileOpen runs, so nothing the callback does to the box can alter the
    // record.
    Boxes.push_back(seen);
    if (WhileOpen)
        WhileOpen(Box);
    QAbstractButton* ok = Box.button(QMessageBox::Ok);
    if (ok != nullptr)
        QTest::mouseClick(ok, Qt::LeftButton);
    else
        Box.reject(); // the recorded buttons already tell the test it was wrong
}

void PostToLoop(std::function<void()> Script)
{
    // Post before the loop starts: the call waits in the event queue until a loop runs.
    QMetaObject::invokeMethod(
        qApp,
        [Script = std::move(Script)] {
            Script();
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->isVisible())
                    window->close();
        },
        Qt::QueuedConnection);
}

QWidget* FindWindow(const QString& Title)
{
    const auto windows = QApplication::topLevelWidgets();
    const auto found = std::find_if(windows.begin(), windows.end(), [&](QWidget* Window) {
        // Hidden windows stay in Qt's top-level list, so the title alone could match one no longer
        // on screen.
        return Window->isVisible() && Window->windowTitle() == Title;
    });
    return found != windows.end() ? *found : nullptr;
}

QPushButton* FindButton(QWidget* Window, const QString& Text)
{
    // The search covers nested children. Text must equal the label exactly, including any & that
    // marks a shortcut.
    for (QPushButton* button : Window->findChildren<QPushButton*>())
        if (button->text() == Text)
            return button;
    return nullptr;
}

void MousePress(QWidget* Window, QPoint Point)
{
    // windowHandle() is null until the native window exists, so Window must be a top-level window
    // already shown. Point is in its coordinates, and Qt picks the child widget under it.
    QTest::mousePress(Window->windowHandle(), Qt::LeftButton, Qt::NoModifier, Point);
}

void MouseRelease(QWidget* Window, QPoint Point)
{
    QTest::mouseRelease(Window->windowHandle(), Qt::LeftButton, Qt::NoModifier, Point);
}

void Click(QWidget* Window, QPoint Point)
{
    QTest::mouseClick(Window->windowHandle(), Qt::LeftButton, Qt::NoModifier, Point);
}

void PressKey(QWidget* Window, int Key, Qt::KeyboardModifiers Modifiers)
{
    QTest::keyClick(Window->windowHandle(), static_cast<Qt::Key>(Key), Modifiers);
}

std::vector<TResourceEntry> ProgramResourcesWithout(std::initializer_list<std::string_view> Names)
{
    std::vector<TResourceEntry> kept;
    // Kept entries stay in table order, and a name that matches nothing is ignored.
    for (const TResourceEntry& entry : ProgramResources())
        if (std::find(Names.begin(), Names.end(), entry.Name) == Names.end())
            kept.push_back(entry);
    return kept;
}
