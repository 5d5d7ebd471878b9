/*
 * Saves a graphic through its own SaveToStream and reports changes to OnChange.
 */
#include "Graphics.hpp"

#include "Streams.hpp"

void TGraphic::SaveToFile(const String& FileName) const
{
    TFileStream stream(FileName, fmCreate);
    SaveToStream(stream);
}

void TGraphic::Changed()
{
    if (OnChange)
        OnChange(this);
}
