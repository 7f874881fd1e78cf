#pragma once

#include "app/KelParameter.h"
#include "widgets/KelComboBox.h"
#include "widgets/KelGroupComponent.h"
#include "widgets/KelImageButton.h"
#include "widgets/KelLabel.h"
#include "widgets/KelSlider.h"
#include "widgets/KelTextButton.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace kel::test
{
/** One control as the page must have it: its look (component name), its
    kind, its bounds and the parameter it is bound to ("" for none). */
struct ExpectedControl
{
    const char* name;
    const char* kind; // group, label, list, text, lamp, image, knob
    juce::Rectangle<int> bounds;
    const char* parameter;
};

inline juce::String kindOf (juce::Component& c)
{
    if (dynamic_cast<KelGroupComponent*> (&c) != nullptr)
        return "group";
    if (dynamic_cast<KelLabel*> (&c) != nullptr)
        return "label";
    if (dynamic_cast<KelComboBox*> (&c) != nullptr)
        return "list";
    if (dynamic_cast<KelTextButton*> (&c) != nullptr)
        return "text";
    if (dynamic_cast<KelImageButton*> (&c) != nullptr)
        return "lamp";
    if (dynamic_cast<juce::ImageButton*> (&c) != nullptr)
        return "image";
    if (dynamic_cast<KelSlider*> (&c) != nullptr)
        return "knob";
    return "other";
}

inline KelParameter* boundParameter (juce::Component& c)
{
    if (auto* label = dynamic_cast<KelLabel*> (&c))
        return label->getParameter();
    if (auto* list = dynamic_cast<KelComboBox*> (&c))
        return list->getParameter();
    if (auto* button = dynamic_cast<KelTextButton*> (&c))
        return button->getParameter();
    if (auto* lamp = dynamic_cast<KelImageButton*> (&c))
        return lamp->getParameter();
    if (auto* knob = dynamic_cast<KelSlider*> (&c))
        return knob->getParameter();
    return nullptr;
}

/** The page's controls, in creation order, against the expected rows: every
    binding named must have resolved to that very parameter. */
inline void expectLayout (const std::vector<std::unique_ptr<juce::Component>>& controls,
                          const std::vector<ExpectedControl>& expected)
{
    ASSERT_EQ (controls.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
    {
        const auto& e = expected[i];
        auto& c = *controls[i];
        SCOPED_TRACE (juce::String ((int) i) + " " + e.name);
        EXPECT_EQ (c.getName(), juce::String (e.name));
        EXPECT_EQ (kindOf (c), juce::String (e.kind));
        EXPECT_EQ (c.getBounds(), e.bounds);
        auto* p = boundParameter (c);
        if (*e.parameter == 0)
            EXPECT_EQ (p, nullptr);
        else
            EXPECT_EQ (p != nullptr ? p->getName() : juce::String ("<unbound>"), juce::String (e.parameter));
    }
}
} // namespace kel::test
