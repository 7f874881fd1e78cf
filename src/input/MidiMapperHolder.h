#pragma once

#include <memory>

class EngineMapper;
class MapperHost;
class MidiMapper;

/** Owns an engine's MIDI mapper, so that the engine makes, calls and
    destroys it without the mapper's header: the engine calls it as an
    EngineMapper; pages and tests, which include MidiMapper.h, reach the whole
    mapper through get(), -> and *. Message thread. */
class MidiMapperHolder
{
public:
    MidiMapperHolder() noexcept;
    ~MidiMapperHolder();

    /** Makes the mapper (replacing any) for that engine. */
    void create (MapperHost& host);
    void reset();

    MidiMapper* get() const noexcept { return mapper.get(); }
    MidiMapper* operator->() const noexcept { return mapper.get(); }
    MidiMapper& operator*() const noexcept { return *mapper; }
    explicit operator bool() const noexcept { return mapper != nullptr; }

    /** The mapper as the engine calls it; only while there is one. */
    EngineMapper& forEngine() const noexcept { return *engineSide; }

private:
    std::unique_ptr<MidiMapper> mapper;
    EngineMapper* engineSide = nullptr; // the same object

    MidiMapperHolder (const MidiMapperHolder&) = delete;
    MidiMapperHolder& operator= (const MidiMapperHolder&) = delete;
};
