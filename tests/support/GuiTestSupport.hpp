#pragma once

#include "Resources.hpp"

#include <QMessageBox>
#include <QObject>
#include <QPoint>
#include <QString>
#include <functional>
#include <string_view>
#include <vector>

class QPushButton;
class QWidget;

// What an error box showed, and how, taken while it was open.
struct SeenBox
{
    QString Caption;
    QString Text;
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons Buttons;
    bool ApplicationModal = false;
    // It was the window Qt routes all input to: every other window was blocked.
    bool ActiveModal = false;
};

// Answers every message box from inside its own event loop: records it, runs WhileOpen, then
// presses OK. A box that never opens leaves Boxes empty, so a test states what it expected
// instead of waiting on a timer.
class ErrorBoxAnswerer final : public QObject
{
public:
    ErrorBoxAnswerer();
    ~ErrorBoxAnswerer() override;

    std::vector<SeenBox> Boxes;
    std::function<void(QMessageBox&)> WhileOpen;

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void Answer(QMessageBox& Box);
};

// Runs Script inside the next message loop to start: the application's, once Run has shown the
// main form. Afterwards every visible window is closed, so a failed assertion in Script ends
// the loop instead of leaving it waiting.
void PostToLoop(std::function<void()> Script);

// The visible top-level window with this title, or null.
QWidget* FindWindow(const QString& Title);
QPushButton* FindButton(QWidget* Window, const QString& Text);

// Input through Qt's window-system entry points, as a real mouse or keyboard delivers it.
void MousePress(QWidget* Window, QPoint Point);
void MouseRelease(QWidget* Window, QPoint Point);
void Click(QWidget* Window, QPoint Point);
void PressKey(QWidget* Window, int Key, Qt::KeyboardModifiers Modifiers = Qt::NoModifier);

// The program's embedded resources less those named, for start-up failures.
std::vector<TResourceEntry> ProgramResourcesWithout(std::initializer_list<std::string_view> Names);
