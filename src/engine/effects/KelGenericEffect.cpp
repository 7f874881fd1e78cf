/*
 * Ties an effect to the engine's registry: looks up its parameters by name and type, raises the
 * shared modified flag, and fills a named list that starts on "_custom".
 */
#include "KelGenericEffect.h"

#include "app/KelBoolParameter.h"
#include "app/KelDoubleParameter.h"
#include "app/KelParameterManager.h"
#include "app/KelStringEnumParameter.h"

KelGenericEffect::KelGenericEffect (KelParameterManager& r)
    : registry (r), presetModified (r.findParameterAs<KelBoolParameter> ("PRESET_MODIFIED"))
{}

template <typename Kind> Kind* KelGenericEffect::find (const char* name) const
{
    return registry.findParameterAs<Kind> (name);
}

// The template body lives here, so each parameter kind that effects look up needs its own
// instantiation; another kind would fail to link.
template KelBoolParameter* KelGenericEffect::find<KelBoolParameter> (const char*) const;
template KelDoubleParameter* KelGenericEffect::find<KelDoubleParameter> (const char*) const;
template KelStringEnumParameter* KelGenericEffect::find<KelStringEnumParameter> (const char*) const;

void KelGenericEffect::markModified()
{
    if (presetModified != nullptr)
        presetModified->setValue (true, false);
}

void KelGenericEffect::fillNamedList (KelStringEnumParameter& list,
                                      const std::vector<std::pair<int, const char*>>& items)
{
    list.clear();
    for (const auto& [id, key] : items)
        list.addItem (id, key);
    // Finalized once all items are in, then the selection is made.
    list.finalizeList();
    list.setSelectedId (customItem, true);
}
