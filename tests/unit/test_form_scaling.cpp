/*
 * Checks the integer arithmetic that carries a form stored at 96 pixels per inch to another
 * density, and the window frame that follows from it. The font height is scaled first, the text is
 * then measured in that font, and the measured height over the stored 13 scales the edges of the
 * controls. The scaled controls give a least client size, which decides how far the frame grows
 * and where it goes. Tables of numbers cover the separate functions, while two small forms run the
 * sequence through ScaleToDensity, with a callback in place of a real display.
 */
#include "FormScaling.hpp"
#include "Forms.hpp"
#include "NativeDriver.hpp"
#include "StdCtrls.hpp"
#include "Windows.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

// The sign of the quotient sets the direction of rounding, also with a negative divisor: -13 / 2
// is -6.5 and gives -7, 5 / -2 gives -3. A zero denominator and a result too large for an int both
// answer -1, which a caller cannot tell from a true -1. INT_MIN over 1 still fits and comes back
// unchanged.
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
        {0, 5, 7, 0},        {5, 1, -2, -3},
        {-5, 1, -2, 3},      {-11, 120, -96, 14},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MulDiv(c.Number, c.Numerator, c.Denominator), c.Expected)
            << c.Number << " * " << c.Numerator << " / " << c.Denominator;
}

// Heights stay negative and round like MulDiv: at 144, -11 * 144 / 96 is -16.5 and gives -17,
// while 72 gives -8.25 and so -8.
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

// Near and far edges are rounded separately and the size is their difference, so controls that
// share an edge still meet after scaling. At 16, the left 272 becomes 334.8, so 335, the right
// edge 347 becomes 427.1, so 427, and the width is 92.
TEST(FormScaling, ControlEdgesScaleByTheMeasuredTextHeight)
{
    struct Case
    {
        int TextHeight;
        TControlBounds Stored, Expected;
    };
    // In the row for 11 the right edge 347 becomes 293.6, so 294, and less the left of 230 that
    // leaves 64. The width 75 scaled alone would be 63.46, so 63.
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
    // Form has to stay declared before Button: members are initialised in declaration order, and
    // the button's initialiser takes the form as its owner.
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
    // The font is scaled only when Stored is set; without this line its height would stay at -11.
    scaled.Form.Font()->Stored = true;
    int measuredWithHeight = 0;
    // The callback must run after the font is scaled and before the controls are. Its 16 alone
    // sets their factor, 16/13, and not the ratio of 120 to 96.
    scaled.Form.ScaleToDensity(120, [&](const TFont& Font) {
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
    // Both factors are one here, 96/96 for the font and 13/13 for the controls, so rounding must
    // not move anything.
    scaled.Form.ScaleToDensity(96, [](const TFont&) { return 13; });
    EXPECT_EQ(scaled.Form.Font()->Height, -11);
    EXPECT_EQ(scaled.Button->Left(), 272);
    EXPECT_EQ(scaled.Button->Width(), 75);
}

// A font the display cannot measure gives no height to scale by: the form keeps its stored
// layout, and the stored text height stays the one later densities are scaled from.
TEST(FormScaling, ATextHeightThatCannotBeMeasuredLeavesTheControlsAsStored)
{
    // Used as a factor, 0 would collapse the controls to nothing and -1 would mirror them, so both
    // have to be turned away before any edge is scaled.
    for (int measured : {0, -1}) {
        SCOPED_TRACE(measured);
        ScaledForm scaled;
        scaled.Form.ScaleToDensity(96, [&](const TFont&) { return measured; });
        EXPECT_EQ((TControlBounds{scaled.Button->Left(), scaled.Button->Top(),
                                  scaled.Button->Width(), scaled.Button->Height()}),
                  (TControlBounds{272, 184, 75, 25}));
        EXPECT_EQ(scaled.Form.TextHeight(), 13);
    }
}

TEST(FormScaling, AFontTheDescriptionDidNotSetKeepsItsHeight)
{
    ScaledForm scaled;
    // Measuring 13 keeps the controls still and leaves the font as the one thing in question: with
    // Stored set, 144 would give it -17.
    scaled.Form.ScaleToDensity(144, [](const TFont&) { return 13; });
    EXPECT_EQ(scaled.Form.Font()->Height, -11);
}

TEST(StoredBounds, ExtremeControlRectanglesClipWithoutOverflow)
{
    struct Case
    {
        TNativeRect A, B, Expected;
    };
    // A rectangle holds left, top, width and height, so its far edge is a sum that may not fit an
    // int, as with INT_MAX + INT_MAX. In the first row the far edges are 50 and 60, and less 8
    // they leave 42 by 52. INT_MIN plus INT_MAX ends at -1, short of 0, and rectangles that do not
    // meet give all zeros.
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

namespace {

// The stored form's controls, measured in a font whose "0" is 13 pixels at a character height
// of 11, as the stored form was designed with.
struct StoredForm
{
    TForm Form{nullptr};
    TButton* ImageTemp = new TButton(&Form);
    TButton* Image1 = new TButton(&Form);
    TButton* Button1 = new TButton(&Form);

    StoredForm()
    {
        Form.Font()->Stored = true;
        ImageTemp->SetBounds(8, 8, 100, 100);
        Image1->SetBounds(8, 168, 100, 100);
        Button1->SetBounds(272, 184, 75, 25);
        Form.SetBounds(192, 114, 783, 540);
    }

    // Depends on the font alone, so the same height always measures the same: -17 gives 17 * 13 /
    // 11 = 20.09, so 20. The minus sign turns the negative height into a positive size.
    static int MeasureZero(const TFont& Font) { return MulDiv(-Font.Height, 13, 11); }

    void ScaleTo(int PixelsPerInch) { Form.ScaleToDensity(PixelsPerInch, MeasureZero); }

    std::vector<TControlBounds> Layout() const
    {
        return {ImageTemp->BoundsRect(), Image1->BoundsRect(), Button1->BoundsRect()};
    }
};

} // namespace

TEST(FormScaling, EachDensityGivesTheFontTheControlsAndTheClientAreaTheyNeed)
{
    struct Case
    {
        int PixelsPerInch, FontHeight, TextHeight;
        TControlBounds Button1;
        TNativeSize ClientAtLeast;
    };
    // The least client size is the farthest right and bottom edge plus the smallest left and top
    // as a margin. At 96 that is 347 + 8 = 355 by 268 + 8 = 276; at 144 the width is 534 + 12 =
    // 546.
    const Case cases[] = {
        {96, -11, 13, {272, 184, 75, 25}, {355, 276}},
        {144, -17, 20, {418, 283, 116, 39}, {546, 424}},
        {192, -22, 26, {544, 368, 150, 50}, {710, 552}},
        {240, -28, 33, {690, 467, 191, 64}, {901, 700}},
        {288, -33, 39, {816, 552, 225, 75}, {1065, 828}},
    };
    for (const Case& c : cases) {
        StoredForm stored;
        stored.ScaleTo(c.PixelsPerInch);
        EXPECT_EQ(stored.Form.Font()->Height, c.FontHeight) << c.PixelsPerInch;
        EXPECT_EQ(stored.Form.TextHeight(), c.TextHeight) << c.PixelsPerInch;
        EXPECT_EQ(stored.Button1->BoundsRect(), c.Button1) << c.PixelsPerInch;
        EXPECT_EQ(stored.Form.ClientAtLeast(), c.ClientAtLeast) << c.PixelsPerInch;
        EXPECT_EQ(stored.Form.BoundsRect(), (TNativeRect{192, 114, 783, 540}))
            << "the form's own rectangle stays; the window grows where it must";
    }
}

// A control partly outside the form, at a negative place, asks for no margin on that side; the far
// edges are the farthest of all the controls, whichever comes last.
TEST(FormScaling, TheClientAreaReachesTheFarthestEdgesWithNoMarginForANegativePlace)
{
    TForm form{nullptr};
    auto* wide = new TButton(&form);
    auto* outside = new TButton(&form);
    wide->SetBounds(20, 30, 300, 50);
    outside->SetBounds(-10, -5, 40, 200);
    form.ScaleToDensity(DesignPixelsPerInch, [](const TFont&) { return DesignTextHeight; });
    // Width and height come from different controls, 20 + 300 = 320 and -5 + 200 = 195. The
    // smallest left and top are -10 and -5, which count as a margin of zero and are not
    // subtracted.
    EXPECT_EQ(form.ClientAtLeast(), (TNativeSize{320, 195}));
}

TEST(FormScaling, EveryDensityIsScaledFromTheStoredFormNeverFromAnEarlierScaling)
{
    // Scaling an earlier result would pile up rounding. On the path 240, 120, 240 a left of 8 is
    // 10 at 120 and would return as 10 * 33 / 17, so 19, where the stored 8 gives 8 * 33 / 13, so
    // 20.
    const std::vector<std::vector<int>> paths = {
        {96, 144, 96}, {144, 96}, {96, 288, 144, 96}, {240, 120, 240}, {192, 96, 192, 288, 96},
    };
    for (const std::vector<int>& path : paths) {
        StoredForm travelled;
        for (const int pixelsPerInch : path)
            travelled.ScaleTo(pixelsPerInch);
        StoredForm direct;
        direct.ScaleTo(path.back());
        SCOPED_TRACE(::testing::PrintToString(path));
        EXPECT_EQ(travelled.Layout(), direct.Layout());
        EXPECT_EQ(travelled.Form.Font()->Height, direct.Form.Font()->Height);
        EXPECT_EQ(travelled.Form.TextHeight(), direct.Form.TextHeight());
        EXPECT_EQ(travelled.Form.ClientAtLeast(), direct.Form.ClientAtLeast());
    }
}

TEST(FormWindowFit, TheStoredSizeStandsWhereTheControlsFitAndGrowsNoFurtherThanTheWorkArea)
{
    struct Case
    {
        const char* Name;
        TNativeSize Frame, ClientAtLeast, Limit, Expected;
    };
    const TNativeSize frameExtra{16, 39};
    // Width and height are settled separately. The need is the client size plus the frame's extra,
    // so 767 + 16 = 783 just fits and 502 + 39 = 541 grows by one. The limit caps growth but does
    // not shrink a stored size already beyond it, and an all-zero limit means no cap.
    const Case cases[] = {
        {"fits", {783, 540}, {355, 276}, {1920, 1040}, {783, 540}},
        {"fits exactly", {783, 540}, {767, 501}, {1920, 1040}, {783, 540}},
        {"one pixel taller", {783, 540}, {767, 502}, {1920, 1040}, {783, 541}},
        {"taller only", {783, 540}, {710, 552}, {1920, 1040}, {783, 591}},
        {"both", {783, 540}, {1065, 828}, {1920, 1040}, {1081, 867}},
        {"beyond the work area", {783, 540}, {2000, 1100}, {1920, 1040}, {1920, 1040}},
        {"no work area known", {783, 540}, {2000, 1100}, {}, {2016, 1139}},
        {"stored beyond the work area", {2500, 1500}, {355, 276}, {1920, 1040}, {2500, 1500}},
        {"stored and needed beyond it", {2500, 1500}, {2600, 1600}, {1920, 1040}, {2500, 1500}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NativeFitFrame({c.Frame, c.ClientAtLeast}, frameExtra, c.Limit), c.Expected)
            << c.Name;
}

TEST(FormWindowFit, AGrownFrameKeepsItsPlaceUnlessThatTakesItOutOfTheWorkArea)
{
    struct Case
    {
        const char* Name;
        TNativeSize Size;
        TNativeRect WorkArea, Expected;
    };
    const TNativeRect stored{192, 114, 783, 540};
    // An axis that did not grow keeps its place. A grown one moves back until its far edge fits,
    // as 1920 - 1900 = 20, but not past the near edge of the work area, so a frame of 2016 in 1920
    // starts at 0 and not at -96.
    const Case cases[] = {
        {"not grown", {783, 540}, {0, 0, 800, 600}, stored},
        {"grown, still inside", {783, 591}, {0, 0, 1920, 1040}, {192, 114, 783, 591}},
        {"grown past the right", {1900, 540}, {0, 0, 1920, 1040}, {20, 114, 1900, 540}},
        {"grown to all of it", {1920, 1040}, {0, 0, 1920, 1040}, {0, 0, 1920, 1040}},
        {"work area elsewhere", {1081, 867}, {1920, 0, 1280, 1000}, {1920, 114, 1081, 867}},
        {"no work area known", {2016, 1139}, {}, {192, 114, 2016, 1139}},
        // A frame that did not grow stays where it was put, even partly off the work area.
        {"taller, left off the work area", {783, 591}, {300, 0, 1620, 1040}, {192, 114, 783, 591}},
        {"wider, top off the work area", {1000, 540}, {0, 200, 1920, 840}, {192, 114, 1000, 540}},
        {"larger than the work area", {2016, 1139}, {0, 0, 1920, 1040}, {0, 0, 2016, 1139}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NativePlaceGrownFrame(stored, c.Size, c.WorkArea), c.Expected) << c.Name;
}
