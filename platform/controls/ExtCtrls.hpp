#pragma once

#include "Controls.hpp"
#include "Graphics.hpp"

#include <memory>

// A windowless picture box: its parent paints the picture at natural size from the top-left,
// clipped to the box; an empty picture leaves the parent's background showing.
class TImage : public TControl
{
public:
    explicit TImage(TComponent* AOwner);
    ~TImage() override;

    TPicture* Picture() const noexcept { return FPicture.get(); }

    void Paint(TNativeCanvas& Canvas, const TNativeRect& Clip) override;
    // Says whether the picture is empty, and otherwise its size and whether it is gray or in
    // colour.
    String AccessibleDescription() const override;

private:
    std::unique_ptr<TPicture> FPicture;
};
