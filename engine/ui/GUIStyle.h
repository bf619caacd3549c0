#pragma once
#include "engine/core/Math.h"
#include "engine/ui/UiTypes.h"

#include <memory>
#include <string>

namespace zz {

class Sprite;
template <class T>
class RecordBuilder;

// How an immediate-mode GUI call draws its text and background. Built in code or set
// as a designer field; a style made empty draws plain white text and no background.
struct GUIStyle {
    std::string font;  // a font file under content/; empty: DejaVu Sans
    int fontSize = 0;  // 0: 13 pixels
    FontStyle fontStyle = FontStyle::Normal;
    Color textColor = Color::white();
    TextAnchor alignment = TextAnchor::UpperLeft;
    std::shared_ptr<Sprite> background;  // stretched over the rectangle
    Color backgroundColor = Color::clear();  // drawn when there is no background picture
    float paddingLeft = 0, paddingTop = 0, paddingRight = 0, paddingBottom = 0;
    bool wordWrap = false;

    static void declareRecord(RecordBuilder<GUIStyle>& r);

    // The default looks of the three kinds of call.
    static const GUIStyle& label();
    static const GUIStyle& box();
    static const GUIStyle& button();
};

}  // namespace zz
