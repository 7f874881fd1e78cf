/*
 * Creates and destroys the one mapper, clearing the engine's pointer before the object it points
 * to goes away.
 */
#include "MidiMapperHolder.h"

#include "MidiMapper.h"

MidiMapperHolder::MidiMapperHolder() noexcept = default;

MidiMapperHolder::~MidiMapperHolder()
{
    reset();
}

void MidiMapperHolder::create (MapperHost& host)
{
    reset();
    mapper = std::make_unique<MidiMapper> (host);
    engineSide = mapper.get();
}

void MidiMapperHolder::reset()
{
    engineSide = nullptr;
    mapper.reset();
}
