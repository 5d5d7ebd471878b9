object Form1: TForm1
  Left = 192
  Top = 114
  Width = 783
  Height = 540
  Caption = 'Form1'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  PixelsPerInch = 96
  TextHeight = 13
  object Image_temp: TImage
    Left = 8
    Top = 8
    Width = 100
    Height = 100
  end
  object Image1: TImage
    Left = 8
    Top = 168
    Width = 100
    Height = 100
    Picture.Data = {
      @bitmap 'flower-100x100.bmp'}
  end
  object Button1: TButton
    Left = 272
    Top = 184
    Width = 75
    Height = 25
    Caption = 'Button1'
    TabOrder = 0
    OnClick = Button1Click
  end
end
