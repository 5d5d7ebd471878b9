#include "PublishedClasses.hpp"

#include "ExtCtrls.hpp"
#include "Forms.hpp"
#include "StdCtrls.hpp"
#include "Streams.hpp"

namespace {

using TKind = TStoredValue::TKind;

// Runs Apply on the instance as a T when the value is of the expected kind; otherwise the value
// does not fit.
template <class T, class Apply>
bool SetAs(TPersistent& instance, const TStoredValue& value, TKind kind, Apply apply)
{
    auto* self = dynamic_cast<T*>(&instance);
    if (self == nullptr || value.Kind != kind)
        return false;
    return apply(*self, value);
}

template <class T, void (T::*Setter)(int)>
bool SetInteger(TPersistent& instance, const TStoredValue& value, const TMethodLookup&)
{
    return SetAs<T>(instance, value, TKind::Integer, [](T& self, const TStoredValue& v) {
        (self.*Setter)(v.Integer);
        return true;
    });
}

template <class T, void (T::*Setter)(const String&)>
bool SetString(TPersistent& instance, const TStoredValue& value, const TMethodLookup&)
{
    return SetAs<T>(instance, value, TKind::String, [](T& self, const TStoredValue& v) {
        (self.*Setter)(v.Text);
        return true;
    });
}

// Colours are stored as an identifier (clBtnFace) or as a plain number.
bool ColorFromValue(const TStoredValue& value, TColor& color)
{
    if (value.Kind == TKind::Integer) {
        color = value.Integer;
        return true;
    }
    return value.Kind == TKind::Ident && IdentToColor(value.Text, color);
}

const TPropertyInfo ControlProperties[] = {
    {"Left", SetInteger<TControl, &TControl::SetLeft>},
    {"Top", SetInteger<TControl, &TControl::SetTop>},
    {"Width", SetInteger<TControl, &TControl::SetWidth>},
    {"Height", SetInteger<TControl, &TControl::SetHeight>},
};

const TPropertyInfo ImageProperties[] = {
    {"Picture", nullptr,
     [](TPersistent& instance) -> TPersistent* {
         return dynamic_cast<TImage&>(instance).Picture();
     },
     [] { return &ClassInfoOf<TPicture>(); }},
};

const TPropertyInfo ButtonProperties[] = {
    {"Caption", SetString<TButton, &TButton::SetCaption>},
    {"TabOrder", SetInteger<TButton, &TButton::SetTabOrder>},
    {"OnClick",
     [](TPersistent& instance, const TStoredValue& value, const TMethodLookup& methods) {
         return SetAs<TButton>(instance, value, TKind::Ident,
                               [&methods](TButton& button, const TStoredValue& v) {
                                   button.OnClick = methods.Find(v.Text);
                                   return static_cast<bool>(button.OnClick);
                               });
     }},
};

const TPropertyInfo FormProperties[] = {
    {"Caption", SetString<TForm, &TForm::SetCaption>},
    {"Color",
     [](TPersistent& instance, const TStoredValue& value, const TMethodLookup&) {
         auto* form = dynamic_cast<TForm*>(&instance);
         TColor color = 0;
         if (form == nullptr || !ColorFromValue(value, color))
             return false;
         form->SetColor(color);
         return true;
     }},
    {"Font", nullptr,
     [](TPersistent& instance) -> TPersistent* { return dynamic_cast<TForm&>(instance).Font(); },
     [] { return &ClassInfoOf<TFont>(); }},
    {"OldCreateOrder",
     [](TPersistent& instance, const TStoredValue& value, const TMethodLookup&) {
         return SetAs<TForm>(instance, value, TKind::Boolean,
                             [](TForm& form, const TStoredValue& v) {
                                 form.SetOldCreateOrder(v.Boolean);
                                 return true;
                             });
     }},
    {"PixelsPerInch", SetInteger<TForm, &TForm::SetPixelsPerInch>},
    {"TextHeight", SetInteger<TForm, &TForm::SetTextHeight>},
};

// Every stored font property marks the font as given by the description.
template <class Apply> bool SetFont(TPersistent& instance, const TStoredValue& value, Apply apply)
{
    auto* font = dynamic_cast<TFont*>(&instance);
    if (font == nullptr || !apply(*font, value))
        return false;
    font->Stored = true;
    return true;
}

const TPropertyInfo FontProperties[] = {
    {"Charset",
     [](TPersistent& instance, const TStoredValue& value, const TMethodLookup&) {
         return SetFont(instance, value, [](TFont& font, const TStoredValue& v) {
             if (v.Kind == TKind::Integer && v.Integer >= 0 && v.Integer <= 255) {
                 font.Charset = static_cast<BYTE>(v.Integer);
                 return true;
             }
             return v.Kind == TKind::Ident && IdentToCharset(v.Text, font.Charset);
         });
     }},
    {"Color",
     [](TPersistent& instance, const TStoredValue& value, const TMethodLookup&) {
         return SetFont(instance, value, [](TFont& font, const TStoredValue& v) {
             return ColorFromValue(v, font.Color);
         });
     }},
    {"Height",
     [](TPersistent& instance, const TStoredValue& value, const TMethodLookup&) {
         return SetFont(instance, value, [](TFont& font, const TStoredValue& v) {
             if (v.Kind != TKind::Integer)
                 return false;
             font.Height = v.Integer;
             return true;
         });
     }},
    {"Name",
     [](TPersistent& instance, const TStoredValue& value, const TMethodLookup&) {
         return SetFont(instance, value, [](TFont& font, const TStoredValue& v) {
             if (v.Kind != TKind::String)
                 return false;
             font.Name = v.Text;
             return true;
         });
     }},
    {"Style",
     [](TPersistent& instance, const TStoredValue& value, const TMethodLookup&) {
         return SetFont(instance, value, [](TFont& font, const TStoredValue& v) {
             if (v.Kind != TKind::Set)
                 return false;
             TFontStyles styles = 0;
             for (const std::string& name : v.Names) {
                 TFontStyle style{};
                 if (!IdentToFontStyle(name, style))
                     return false;
                 styles |= 1u << static_cast<unsigned>(style);
             }
             font.Style = styles;
             return true;
         });
     }},
};

const TPropertyInfo PictureProperties[] = {
    {"Data",
     [](TPersistent& instance, const TStoredValue& value, const TMethodLookup&) {
         return SetAs<TPicture>(instance, value, TKind::Binary,
                                [](TPicture& picture, const TStoredValue& v) {
                                    TMemoryStream payload(v.Bytes);
                                    picture.ReadData(payload);
                                    return true;
                                });
     }},
};

template <class T> TComponent* Construct(TComponent* Owner)
{
    return new T(Owner);
}

} // namespace

template <> const TClassInfo& ClassInfoOf<TControl>()
{
    static const TClassInfo info{"TControl", nullptr, ControlProperties};
    return info;
}

template <> const TClassInfo& ClassInfoOf<TImage>()
{
    static const TClassInfo info{"TImage", &ClassInfoOf<TControl>(), ImageProperties,
                                 Construct<TImage>};
    return info;
}

template <> const TClassInfo& ClassInfoOf<TButton>()
{
    static const TClassInfo info{"TButton", &ClassInfoOf<TControl>(), ButtonProperties,
                                 Construct<TButton>};
    return info;
}

template <> const TClassInfo& ClassInfoOf<TForm>()
{
    static const TClassInfo info{"TForm", &ClassInfoOf<TControl>(), FormProperties};
    return info;
}

template <> const TClassInfo& ClassInfoOf<TFont>()
{
    static const TClassInfo info{"TFont", nullptr, FontProperties};
    return info;
}

template <> const TClassInfo& ClassInfoOf<TPicture>()
{
    static const TClassInfo info{"TPicture", nullptr, PictureProperties};
    return info;
}
