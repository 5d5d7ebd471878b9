#include "FormScaling.hpp"
#include "Forms.hpp"
#include "NativeDriver.hpp"
#include "StdCtrls.hpp"
#include "Windows.hpp"

#include <gtest/gtest.h>

#include <climits>

TEST(MulDiv, RoundsToNearestWithHalvesAwayFromZero)
{
    struct Case
    {
        int Number, Numerator, Denominator, Expected;
    };
    const Case cases[] = {
        {5, 1, 2, 3},        {-5, 1, 2, -3},
        {5, -1, 2, -3},      {-13, 1, 2, -7},
        {-11, 120, 96, -14}, {10, 3, 4, 8},
        {-10, 3, 4, -8},     {7, 1, 0, -1},
        {INT_MAX, 2, 1, -1}, {INT_MIN, 1, 1, INT_MIN},
        {0, 5, 7, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.Number, c.Numerator, c.Denominator), c.Expected)
            << c.Number << " * " << c.Numerator << " / " << c.Denominator;
}

TEST(FormScaling, FontHeightFollowsTheScreenDensity)
{
    struct Case
    {
        int PixelsPerInch, Expected;
    };
    for (const Case& c :
         {Case{96, -11}, Case{120, -14}, Case{144, -17}, Case{72, -8}, Case{192, -22}})
        EXPECT_EQ(ScaleFontHeight(-11, c.PixelsPerInch, 96), c.Expected) << c.PixelsPerInch;
}

TEST(FormScaling, ControlEdgesScaleByTheMeasuredTextHeight)
{
    struct Case
    {
        int TextHeight;
        TControlBounds Stored, Expected;
    };
    const Case cases[] = {
        {13, {8, 8, 100, 100}, {8, 8, 100, 100}},
        {13, {272, 184, 75, 25}, {272, 184, 75, 25}},
        {16, {8, 8, 100, 100}, {10, 10, 123, 123}},
        {16, {8, 168, 100, 100}, {10, 207, 123, 123}},
        {16, {272, 184, 75, 25}, {335, 226, 92, 31}},
        {10, {272, 184, 75, 25}, {209, 142, 58, 19}},
        {20, {8, 168, 100, 100}, {12, 258, 154, 154}},
        {16, {-8, -8, 100, 100}, {-10, -10, 123, 123}},
        // Where a size scaled on its own would round the other way than its far edge: a pixel
        // narrower at 11 (URW's Helvetica) and at 8, wider at 12.
        {11, {272, 184, 75, 25}, {230, 156, 64, 21}},
        {8, {8, 168, 100, 100}, {5, 103, 61, 62}},
        {12, {8, 8, 100, 100}, {7, 7, 93, 93}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScaleControlBounds(c.Stored, c.TextHeight, 13), c.Expected)
            << "M=" << c.TextHeight << " at " << c.Stored.Left << "," << c.Stored.Top;
}

namespace {

struct ScaledForm
{
    TForm Form{nullptr};
    TButton* Button = new TButton(&Form);

    ScaledForm()
    {
        Button->SetBounds(272, 184, 75, 25);
        Form.SetBounds(192, 114, 783, 540);
    }
};

} // namespace

TEST(FormScaling, TheFormScalesItsControlsOnceAndKeepsItsOwnRectangle)
{
    ScaledForm scaled;
    scaled.Form.Font()->Stored = true;
    int measuredWithHeight = 0;
    ScaleFormAtLoad(scaled.Form, 120, [&](const TFont& Font) {
        measuredWithHeight = Font.Height;
        return 16;
    });

    EXPECT_EQ(measuredWithHeight, -14) << "the text is measured in the already scaled font";
    EXPECT_EQ(scaled.Form.Font()->Height, -14);
    EXPECT_EQ((TControlBounds{scaled.Button->Left(), scaled.Button->Top(), scaled.Button->Width(),
                              scaled.Button->Height()}),
              (TControlBounds{335, 226, 92, 31}));
    EXPECT_EQ(scaled.Form.TextHeight(), 16) << "the height the controls now stand for";
    EXPECT_EQ((TControlBounds{scaled.Form.Left(), scaled.Form.Top(), scaled.Form.Width(),
                              scaled.Form.Height()}),
              (TControlBounds{192, 114, 783, 540}));
}

TEST(FormScaling, NothingChangesAtTheDesignDensity)
{
    ScaledForm scaled;
    scaled.Form.Font()->Stored = true;
    ScaleFormAtLoad(scaled.Form, 96, [](const TFont&) { return 13; });
    EXPECT_EQ(scaled.Form.Font()->Height, -11);
    EXPECT_EQ(scaled.Button->Left(), 272);
    EXPECT_EQ(scaled.Button->Width(), 75);
}

// A font the display cannot measure gives no height to scale by: the form keeps its stored
// layout, and the stored text height stays the one later densities are scaled from.
TEST(FormScaling, ATextHeightThatCannotBeMeasuredLeavesTheControlsAsStored)
{
    for (int measured : {0, -1}) {
        SCOPED_TRACE(measured);
        ScaledForm scaled;
        ScaleFormAtLoad(scaled.Form, 96, [&](const TFont&) { return measured; });
        EXPECT_EQ((TControlBounds{scaled.Button->Left(), scaled.Button->Top(),
                                  scaled.Button->Width(), scaled.Button->Height()}),
                  (TControlBounds{272, 184, 75, 25}));
        EXPECT_EQ(scaled.Form.TextHeight(), 13);
    }
}

TEST(FormScaling, AFontTheDescriptionDidNotSetKeepsItsHeight)
{
    ScaledForm scaled;
    ScaleFormAtLoad(scaled.Form, 144, [](const TFont&) { return 13; });
    EXPECT_EQ(scaled.Form.Font()->Height, -11);
}

TEST(StoredBounds, ExtremeControlRectanglesClipWithoutOverflow)
{
    struct Case
    {
        TNativeRect A, B, Expected;
    };
    const Case cases[] = {
        {{8, 8, 100, 100}, {0, 0, 50, 60}, {8, 8, 42, 52}},
        {{INT_MAX, 0, INT_MAX, 10}, {0, 0, 783, 540}, {}},
        {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {0, 0, 783, 540}, {}},
        {{INT_MIN, 0, INT_MAX, 10}, {INT_MIN, 0, INT_MAX, 10}, {INT_MIN, 0, INT_MAX, 10}},
        {{-5, -5, INT_MAX, INT_MAX}, {0, 0, 783, 540}, {0, 0, 783, 540}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IntersectRect(c.A, c.B), c.Expected) << c.A.Left << "," << c.A.Top;
}
