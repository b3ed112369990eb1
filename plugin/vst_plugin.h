// One Brinmesh instance: its program (mode, port, thru), its place on the port
// bus, and the router that moves its MIDI. Created by the entry point, owned
// and destroyed by the host (effClose). All behaviour of an instance is here;
// QorPlugin only adds the editor object.
#pragma once

#include <atomic>
#include <cstdint>

#include "plugin/event_buffer.h"
#include "plugin/held_note_table.h"
#include "plugin/program_record.h"
#include "plugin/receiver_list.h"
#include "plugin/routing_control.h"
#include "vst2/aeff_editor.h"
#include "vst2/audio_effect_x.h"

namespace brinmesh {

class InputRing;
class PortBus;

// Notice indices beyond the four parameters: MIDI activity for the editor's lamps.
enum ActivityNotice : int32_t {
    ActivityInputIdle = 9,
    ActivityInputActive = 10,
    ActivityOutputIdle = 11,
    ActivityOutputActive = 12,
};

enum ParameterIndex : int32_t { ModeParameter = 0, PortParameter = 1, ThruParameter = 2, PanicParameter = 3 };

class VSTPlugin : public vst2::AudioEffectX {
public:
    static constexpr uint32_t kRingCapacity = 256;
    static constexpr int32_t kParameterCount = 4;

    // [host's creating thread] Sets *failed to 1 when the instance must not be used.
    VSTPlugin(vst2::HostCallback host, uint8_t* failed);
    // [host's closing thread] Never while the instance's audio thread is inside it.
    ~VSTPlugin() override;

    // [any thread; the activity indices 9 to 12 also from the audio thread]
    void setParameter(int32_t index, float value) override;
    // [any thread]
    float getParameter(int32_t index) override;
    // [audio thread]
    void process(float** inputs, float** outputs, int32_t frames) override;
    void processReplacing(float** inputs, float** outputs, int32_t frames) override;
    // [GUI thread]
    void setProgram(int32_t program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    void getParameterDisplay(int32_t index, char* text) override;
    void getParameterName(int32_t index, char* text) override;
    int32_t getChunk(void** data, bool isPreset) override;
    int32_t setChunk(void* data, int32_t size, bool isPreset) override;
    void suspend() override;
    void resume() override;
    // [audio thread]
    int32_t processEvents(vst2::VstEvents* events) override;
    // [GUI thread]
    bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    int32_t getVendorVersion() override;
    int32_t canDo(const char* text) override;
    // [any thread] Answers the route statistics query of plugin/route_stats.h.
    intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) override;

    // [bus guard held] Another instance released notes on this Receive instance's port.
    void requestReleaseFromPeer() { control.requestRelease(); }
    // [any thread] 1 to 64 once registered.
    int32_t getSlot() const { return slot; }
    // [any thread] The bus's port table (kPortTableSize bytes), copied under
    // the bus guard so it never shows an instance half moved.
    void copyPortTable(uint8_t* out);
    // [GUI thread] The editor says whether it is closed; notices wait while it is.
    void setEditorClosed(bool closed) { editorClosed.store(closed, std::memory_order_relaxed); }

protected:
    // [any thread] Hands a notice index to the open editor; nothing without one.
    void notifyEditor(int32_t index) {
        if (editor != nullptr && !editorClosed.load(std::memory_order_relaxed)) editor->postNotice(index);
    }

private:
    // Control side, all [bus guard held].
    void applyParameter(int32_t index, float value);
    void applyMode(int32_t requested);
    void applyPort(int32_t requested);
    void applyProgram();
    // Owes the receivers of `port` note-offs for everything held (the next
    // block sends them) and asks those receivers to release what they hold.
    void releaseHeldNotes(int32_t port);
    void flagReceiversForRelease(int32_t port);
    static void owePortRelease(RoutingState& state, int32_t fromPort);
    void releaseOnClose();
    void publishProgramView();

    // Audio side, all [audio thread].
    void runBlock(float** inputs, float** outputs, int32_t frames, bool accumulate);
    void routeInput();
    void routeOutput();
    void takeInputEvent(const vst2::VstMidiEvent& event);
    void releaseHeldNotesNow();
    void deliverPeerReleases(const ReceiverTarget* targets, int32_t targetCount);
    // [any thread] The receivers of a port other than this instance; returns how many.
    int32_t otherReceivers(int32_t receiversPort, ReceiverTarget* targets) const;
    void sendPanic();
    void pushOutput(const vst2::VstMidiEvent& event, OwnHost ownHost = OwnHost::AsRouted);
    // Note-offs for every held note, in entry order.
    void writeOwnNoteOffs();
    void writePeerNoteOffs();
    void countDrop() { outputDrops.fetch_add(1, std::memory_order_relaxed); }

    PortBus& bus;

    // [bus guard] The program is what the host sees; mode and port are the
    // instance's place on the bus, which the first setProgram may not yet have moved.
    ProgramRecord program{};
    uint8_t bankSpare = 0;
    bool firstProgramPending = true;
    bool registered = false;
    int32_t slot = 0;
    PortMode mode = Send;
    int32_t port = 0;
    uint8_t chunk[sizeof(ProgramRecord) + 1]{};

    // Read by any thread without the guard: the program's mode, port and thru.
    std::atomic<uint32_t> programView{0};
    // Written under the bus guard, read and taken by the audio thread.
    RoutingControl control;
    // Editor notices are suppressed while true.
    std::atomic<bool> editorClosed{false};
    std::atomic<uint64_t> outputDrops{0};

    // [audio thread] The router's own state.
    RoutingState block;
    uint32_t muteRequestsSeen = 0;
    int32_t muteBlocksLeft = 0;
    bool flushToHost = false;
    bool flushNextBlock = false;
    EventBuffer<kRingCapacity> outputEvents;
    EventBuffer<kRingCapacity> ownReleases;
    // Kept until a release finds receivers to take them.
    EventBuffer<kRingCapacity> peerReleases;
    HeldNoteTable heldNotes;
    struct HostBatch {
        int32_t numEvents;
        intptr_t reserved;
        vst2::VstEvent* events[kRingCapacity];
    } hostBatch{};
    vst2::VstMidiEvent hostBatchEvents[kRingCapacity]{};
};

}  // namespace brinmesh
