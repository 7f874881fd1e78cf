// TEMPORARY STUB - replaced by the controllers branch
#include "MIDIControler.h"
#include "app/SafeXmlReader.h"
MIDIControler::MIDIControler (const char* data, int size) { read (SafeXmlReader::parseBytes (data, (size_t) size, "x").get()); }
MIDIControler::MIDIControler (const juce::File& file) { read (SafeXmlReader::parseFile (file).get()); }
void MIDIControler::read (const juce::XmlElement* root)
{
    if (root == nullptr) return;
    valid = true;
    name = root->getStringAttribute ("name");
    id = root->getIntAttribute ("id", -1);
    fondamental = root->getIntAttribute ("fondamental", -1);
    chanterChannel = root->getIntAttribute ("chanterchannel", -1);
    controlChannel = root->getIntAttribute ("controlchannel", -1);
    bourdon = root->getIntAttribute ("bourdon", -1);
    raw = root->getBoolAttribute ("raw");
    pc = root->getIntAttribute ("pc", 1);
    glissando = root->getIntAttribute ("glissando", -1);
    glissandoNote = root->getIntAttribute ("glissandoNote", -1);
    mvm = root->getBoolAttribute ("mvm");
    for (auto* c : root->getChildIterator()) notes.add (c->getIntAttribute ("midi") - fondamental);
    if (name.isEmpty() || id == -1) valid = false;
}
int MIDIControler::getMidiNoteIndex (int note) const noexcept { return notes.indexOf (note - fondamental); }
juce::OwnedArray<MIDIControler> MIDIControler::createBuiltIns()
{
    juce::OwnedArray<MIDIControler> r;
    juce::String g = "<MIDI_CONTROLEUR name=\"Generic MIDI chanter - Bb3=MIDI 70\" fondamental=\"70\" id=\"2\">";
    for (int m = 68; m <= 94; ++m) g << "<NOTE midi=\"" << m << "\"/>";
    g << "</MIDI_CONTROLEUR>";
    r.add (new MIDIControler (g.toRawUTF8(), (int) g.getNumBytesAsUTF8()));
    juce::String h = "<MIDI_CONTROLEUR name=\"Hevia\" fondamental=\"60\" id=\"16\" chanterchannel=\"3\" controlchannel=\"-2\" bourdon=\"36\">";
    for (int o = -1; o <= 20; ++o) h << "<NOTE midi=\"" << 60 + o << "\"/>";
    for (int o : { 23, 24, 25 }) h << "<NOTE midi=\"" << 60 + o << "\"/>";
    h << "</MIDI_CONTROLEUR>";
    r.add (new MIDIControler (h.toRawUTF8(), (int) h.getNumBytesAsUTF8()));
    juce::String m = "<MIDI_CONTROLEUR name=\"Morvin - GHB standard\" fondamental=\"70\" id=\"131015\" controlchannel=\"0\" bourdon=\"34\" raw=\"1\" glissandoNote=\"114\" glissando=\"115\" pc=\"1\">";
    for (int o : { -2, 0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 }) m << "<NOTE midi=\"" << 70 + o << "\"/>";
    m << "</MIDI_CONTROLEUR>";
    r.add (new MIDIControler (m.toRawUTF8(), (int) m.getNumBytesAsUTF8()));
    return r;
}
juce::Array<juce::File> MIDIControler::findFiles (const juce::File&) { return {}; }
