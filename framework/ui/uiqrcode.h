// A widget that shows the QR code of a text as its image; everything else of the image part (colour,
// size, clip) stays the widget's own. Logic thread.
#pragma once

#include <string>

#include "uiwidget.h"

class UIQrCode : public UIWidget
{
public:
    ~UIQrCode() override = default;

    // The image becomes the QR code of the code with a quiet zone of border modules; an empty code
    // removes the image. A code no QR code can hold is logged and leaves no image.
    void setCode(const std::string& code, int border);
    void setCodeBorder(int border);

    const std::string& getCode() const { return m_code; }
    int getCodeBorder() const { return m_codeBorder; }

    // "code" and "code-border", in the order the style gives them.
    void parseCustomStyle(const QVMLNodePtr& styleNode) override;

private:
    std::string m_code;
    int m_codeBorder { 0 };
};
