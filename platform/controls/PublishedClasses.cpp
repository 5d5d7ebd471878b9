/*
 * Maps stored property names to code that applies their values to live objects. Each ClassInfoOf
 * function ties a property table to its class name, its parent's class info and, for some classes,
 * a constructor function. A row holds either a setter, which checks the object's type and the
 * value's kind and returns false when they do not fit, or a null setter with two functions giving
 * a nested object and that object's class info. That is how a form leads to its font and an image
 * to its picture.
 */
#include "PublishedClasses.hpp"

#include "ExtCtrls.hpp"
#include "Forms.hpp"
#include "StdCtrls.hpp"
#include "Streams.hpp"

namespace {

using TKind = TStoredValue::TKind;

// Runs Assign on the instance as a T when the value is of the expected kind; otherwise the value
// does not fit.
template <class T, class Apply>
bool SetAs(TPersistent& Instance, const TStoredValue& Value, TKind Kind, Apply Assign)
{
    // The tables pass every object as TPersistent, so the real type is checked here. A wrong type
    // or kind returns before Assign runs and leaves the object untouched.
    auto* self = dynamic_cast<T*>(&Instance);
    if (self == nullptr || Value.Kind != Kind)
        return false;
    return Assign(*self, Value);
}

// Setter is a template argument, so each table row gets a function of its own with the shared
// three-parameter signature. The method lookup is part of that signature but is needed only for
// events.
template <class T, void (T::*Setter)(int)>
bool SetInteger(TPersistent& Instance, const TStoredValue& Value, const TMethodLookup&)
{
    return SetAs<T>(Instance, Value, TKind::Integer, [](T& Self, const TStoredValue& V) {
        (Self.*Setter)(V.Integer);
        return true;
    });
}

template <class T, void (T::*Setter)(const String&)>
bool SetString(TPersistent& Instance, const TStoredValue& Value, const TMethodLookup&)
{
    return SetAs<T>(Instance, Value, TKind::String, [](T& Self, const TStoredValue& V) {
        (Self.*Setter)(V.Text);
        return true;
    });
}

// Colours are stored as an identifier (clBtnFace) or as a plain number.
bool ColorFromValue(const TStoredValue& Value, TColor& Color)
{
    if (Value.Kind == TKind::Integer) {
        Color = Value.Integer;
        return true;
    }
    // The kind is tested first, so a string that happens to spell a colour name is still refused.
    return Value.Kind == TKind::Ident && IdentToColor(Value.Text, Color);
}

// Images, buttons and forms name TControl's class info as their parent, so their own tables leave
// these four rows out. The setters work on them because the cast to TControl also accepts derived
// objects.
const TPropertyInfo ControlProperties[] = {
    {"Left", SetInteger<TControl, &TControl::SetLeft>},
    {"Top", SetInteger<TControl, &TControl::SetTop>},
    {"Width", SetInteger<TControl, &TControl::SetWidth>},
    {"Height", SetInteger<TControl, &TControl::SetHeight>},
};

const TPropertyInfo ImageProperties[] = {
    {"Picture", nullptr,
     [](TPersistent& Instance) -> TPersistent* {
         // A cast to a reference throws std::bad_cast on a wrong type, where the pointer cast in
         // SetAs returns false. This function has no result that could report a misfit.
         return dynamic_cast<TImage&>(Instance).Picture();
     },
     [] { return &ClassInfoOf<TPicture>(); }},
};

const TPropertyInfo ButtonProperties[] = {
    {"Caption", SetString<TButton, &TButton::SetCaption>},
    {"TabOrder", SetInteger<TButton, &TButton::SetTabOrder>},
    {"OnClick",
     [](TPersistent& Instance, const TStoredValue& Value, const TMethodLookup& Methods) {
         return SetAs<TButton>(Instance, Value, TKind::Ident,
                               [&Methods](TButton& Button, const TStoredValue& V) {
                                   // The handler is assigned before it is tested, so a lookup that
                                   // yields an empty one replaces any earlier handler and then
                                   // reports the value as not fitting.
                                   Button.OnClick = Methods.Find(V.Text);
                                   return static_cast<bool>(Button.OnClick);
                               });
     }},
};

const TPropertyInfo FormProperties[] = {
    {"Caption", SetString<TForm, &TForm::SetCaption>},
    {"Color",
     [](TPersistent& Instance, const TStoredValue& Value, const TMethodLookup&) {
         auto* form = dynamic_cast<TForm*>(&Instance);
         TColor color = 0;
         // SetAs accepts a single kind, but a colour may be a number or an identifier, so the type
         // check is done by hand. The form is touched only after the conversion succeeded.
         if (form == nullptr || !ColorFromValue(Value, color))
             return false;
         form->SetColor(color);
         return true;
     }},
    {"Font", nullptr,
     [](TPersistent& Instance) -> TPersistent* { return dynamic_cast<TForm&>(Instance).Font(); },
     [] { return &ClassInfoOf<TFont>(); }},
    {"OldCreateOrder",
     [](TPersistent& Instance, const TStoredValue& Value, const TMethodLookup&) {
         return SetAs<TForm>(Instance, Value, TKind::Boolean,
                             [](TForm& Form, const TStoredValue& V) {
                                 Form.SetOldCreateOrder(V.Boolean);
                                 return true;
                             });
     }},
    {"PixelsPerInch", SetInteger<TForm, &TForm::SetPixelsPerInch>},
    {"TextHeight", SetInteger<TForm, &TForm::SetTextHeight>},
};

// Every stored font property marks the font as given by the description.
template <class Apply> bool SetFont(TPersistent& Instance, const TStoredValue& Value, Apply Assign)
{
    // Assign runs before Stored is set, so a font whose only value was refused is not marked as
    // described.
    auto* font = dynamic_cast<TFont*>(&Instance);
    if (font == nullptr || !Assign(*font, Value))
        return false;
    font->Stored = true;
    return true;
}

const TPropertyInfo FontProperties[] = {
    {"Charset",
     [](TPersistent& Instance, const TStoredValue& Value, const TMethodLookup&) {
         return SetFont(Instance, Value, [](TFont& Font, const TStoredValue& V) {
             // The range is checked before narrowing, since 256 would become 0 in a BYTE. A number
             // outside the range falls through to the identifier test and fails there.
             if (V.Kind == TKind::Integer && V.Integer >= 0 && V.Integer <= 255) {
                 Font.Charset = static_cast<BYTE>(V.Integer);
                 return true;
             }
             return V.Kind == TKind::Ident && IdentToCharset(V.Text, Font.Charset);
         });
     }},
    {"Color",
     [](TPersistent& Instance, const TStoredValue& Value, const TMethodLookup&) {
         return SetFont(Instance, Value, [](TFont& Font, const TStoredValue& V) {
             return ColorFromValue(V, Font.Color);
         });
     }},
    {"Height",
     [](TPersistent& Instance, const TStoredValue& Value, const TMethodLookup&) {
         return SetFont(Instance, Value, [](TFont& Font, const TStoredValue& V) {
             if (V.Kind != TKind::Integer)
                 return false;
             Font.Height = V.Integer;
             return true;
         });
     }},
    {"Name",
     [](TPersistent& Instance, const TStoredValue& Value, const TMethodLookup&) {
         return SetFont(Instance, Value, [](TFont& Font, const TStoredValue& V) {
             if (V.Kind != TKind::String)
                 return false;
             Font.Name = V.Text;
             return true;
         });
     }},
    {"Style",
     [](TPersistent& Instance, const TStoredValue& Value, const TMethodLookup&) {
         return SetFont(Instance, Value, [](TFont& Font, const TStoredValue& V) {
             if (V.Kind != TKind::Set)
                 return false;
             // The set is gathered in a local, so an unknown name halfway through leaves the
             // font's old style whole. An empty set is valid and clears all styles.
             TFontStyles styles = 0;
             for (const std::string& name : V.Names) {
                 TFontStyle style{};
                 if (!IdentToFontStyle(name, style))
                     return false;
                 // Each style owns the bit at its enum position: positions 0 and 2 give 1 | 4 = 5.
                 // A repeated name sets the same bit again and changes nothing.
                 styles |= 1u << static_cast<unsigned>(style);
             }
             Font.Style = styles;
             return true;
         });
     }},
};

const TPropertyInfo PictureProperties[] = {
    {"Data",
     [](TPersistent& Instance, const TStoredValue& Value, const TMethodLookup&) {
         return SetAs<TPicture>(Instance, Value, TKind::Binary,
                                [](TPicture& Picture, const TStoredValue& V) {
                                    // The stored bytes are presented as a stream because ReadData
                                    // reads from one. It hands back no result here, so true means
                                    // that the kind matched and ReadData returned without
                                    // throwing.
                                    TMemoryStream payload(V.Bytes);
                                    Picture.ReadData(payload);
                                    return true;
                                });
     }},
};

// Gives every class the same creation signature, so that a TClassInfo can hold it whatever the
// concrete type.
template <class T> TComponent* Construct(TComponent* AOwner)
{
    return new T(AOwner);
}

} // namespace

template <> const TClassInfo& ClassInfoOf<TControl>()
{
    // A function-local static is built once, on the first call, and the returned reference stays
    // valid while the program runs normally.
    static const TClassInfo info{"TControl", nullptr, ControlProperties};
    return info;
}

template <> const TClassInfo& ClassInfoOf<TImage>()
{
    // Asking for the parent's info inside the initializer makes sure it exists before this one
    // points to it.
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
    // No construction function is given here, unlike for images and buttons.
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
