#include "uiqrcode.h"

#include <framework/core/logger.h>
#include <framework/graphics/image.h>
#include <framework/graphics/texture.h>
#include <framework/qvml/qvmlnode.h>

void UIQrCode::setCode(const std::string& code, const int border)
{
    if (isDestroyed())
        return;
    if (code.empty()) {
        m_code.clear();
        setImageTexture(nullptr);
        return;
    }

    m_code = code;
    m_codeBorder = border;
    ImagePtr image;
    try {
        image = Image::fromQRCode(code, border);
    } catch (const std::exception& e) {
        // An old code's picture would show what the widget no longer holds.
        g_logger.error("unable to make the QR code of widget '{}': {}", getId(), e.what());
        setImageTexture(nullptr);
        return;
    }
    setImageTexture(std::make_shared<Texture>(image, false, false));
}

void UIQrCode::setCodeBorder(const int border)
{
    m_codeBorder = border;
    setCode(m_code, border);
}

void UIQrCode::parseCustomStyle(const QVMLNodePtr& styleNode)
{
    for (const QVMLNodePtr& node : styleNode->children()) {
        if (node->tag() == "code")
            setCode(node->value<std::string>(), m_codeBorder);
        else if (node->tag() == "code-border")
            setCodeBorder(node->value<int>());
    }
}
