#include "FormReader.hpp"
#include "Forms.hpp"
#include "PublishedClasses.hpp"
#include "ResourceStream.hpp"
#include "Resources.hpp"

namespace {

// Controls read from a description sit on the window control they were stored in.
void AdoptControl(TComponent& Child, TComponent& Parent)
{
    auto* control = dynamic_cast<TControl*>(&Child);
    auto* parent = dynamic_cast<TWinControl*>(&Parent);
    if (control != nullptr && parent != nullptr)
        control->SetParent(parent);
}

} // namespace

const TClassInfo& TForm::ClassInfo() const
{
    return ClassInfoOf<TForm>();
}

void TForm::AfterConstruction()
{
    const TClassInfo& info = ClassInfo();
    if (&info == &ClassInfoOf<TForm>())
        return; // a plain form has no stored description of its own
    TResourceStream stream(String(info.ClassName), RT_RCDATA);
    ReadComponentTree(stream, *this, info, AdoptControl);
    // The density of the monitor the form opens on, where monitors differ.
    ScaleToDensity(Screen != nullptr ? Screen->PixelsPerInchAt(BoundsRect()) : DesignPixelsPerInch,
                   MeasureZeroOnScreen);
}
