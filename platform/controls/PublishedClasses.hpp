#pragma once

#include "TypInfo.hpp"

class TControl;
class TImage;
class TButton;
class TForm;
class TFont;
class TPicture;

// The published classes of the layer's controls and the objects they hold.
template <> const TClassInfo& ClassInfoOf<TControl>();
template <> const TClassInfo& ClassInfoOf<TImage>();
template <> const TClassInfo& ClassInfoOf<TButton>();
template <> const TClassInfo& ClassInfoOf<TForm>();
template <> const TClassInfo& ClassInfoOf<TFont>();
template <> const TClassInfo& ClassInfoOf<TPicture>();
