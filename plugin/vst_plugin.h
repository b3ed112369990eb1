// One Brinmesh instance: its program (mode, port, thru, timing and name), its place
// on the port bus, and the router that moves its MIDI. Created by the entry
// point, owned and destroyed by the host (effClose). All behaviour of an
// instance is here; QorPlugin only adds the editor object.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "plugin/cycle_clock.h"
#include "plugin/event_buffer.h"
#include "plugin/held_controls.h"
#include "plugin/held_note_table.h"
#include "plugin/input_ring.h"
#include "plugin/output_delay.h"
#include "plugin/program_record.h"
#include "plugin/received_schedule.h"
#include "plugin/receiver_list.h"
#include "plugin/routing_control.h"
#include "plugin/run_origin.h"
#include "plugin/settings_request.h"
#include "plugin/timeline_placement.h"
#include "plugin/timeline_view.h"
#include "vst2/aeff_editor.h"
#include "plugin/activity_notices.h"
#include "vst2/audio_effect_x.h"

namespace brinmesh {

class PortBus;

enum ParameterIndex : int32_t {
    ModeParameter = 0,
    PortParameter = 1,
    ThruParameter = 2,
    PanicParameter = 3,
    TimingParameter = 4
};

class VSTPlugin : public vst2::AudioEffectX {
public:
    static constexpr uint32_t kRingCapacity = 256;
    static constexpr int32_t kParameterCount = 5;

    // [host's creating thread] Sets *failed to 1 when the instance must not be used.
    VSTPlugin(vst2::HostCallback host, uint8_t* failed);
    // [host's closing thread] Never while the instance's audio thread is inside it.
    ~VSTPlugin() override;

    // [any thread, the audio thread included] Wait-free apart from retrying a
    // compare-and-swap that another thread's write made fail; never blocks.
    void setParameter(int32_t index, float value) noexcept override;
    // [any thread] Wait-free.
    float getParameter(int32_t index) noexcept override;
    // [audio thread] Wait-free.
    void process(float** inputs, float** outputs, int32_t frames) noexcept override;
    void processReplacing(float** inputs, float** outputs, int32_t frames) noexcept override;
    int32_t processEvents(vst2::VstEvents* events) noexcept override;
    // [GUI thread, never the audio thread] May wait for the program guard.
    void setProgram(int32_t program) override;
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    int32_t getChunk(void** data, bool isPreset) override;
    int32_t setChunk(void* data, int32_t size, bool isPreset) override;
    void suspend() override;
    void resume() override;
    void setBlockSize(int32_t frames) override;
    bool getProgramNameIndexed(int32_t category, int32_t index, char* text) override;
    // [GUI thread] Wait-free.
    void getParameterDisplay(int32_t index, char* text) override;
    void getParameterName(int32_t index, char* text) override;
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    int32_t getVendorVersion() override;
    int32_t canDo(const char* text) override;
    // [any thread] Wait-free. Answers the route statistics query of plugin/route_stats.h.
    intptr_t vendorSpecific(int32_t index, intptr_t value, void* ptr, float opt) override;

    // [any thread] 1 to 64 once registered.
    int32_t getSlot() const { return slot; }
    // [any thread] Wait-free. The bus's port table (kPortTableSize bytes); it
    // never shows an instance half moved.
    void copyPortTable(uint8_t* out);
    // [GUI thread] The editor says whether it is closed; notices wait while it is.
    void setEditorClosed(bool closed) { editorClosed.store(closed, std::memory_order_relaxed); }
    // [GUI thread] The host's idle call for the editor: a latency change an
    // audio thread made is told to the host from here.
    void editorIdle() override;

protected:
    // [any thread] Wait-free. Hands a notice index to the open editor; nothing without one.
    void notifyEditor(int32_t index) {
        if (editor != nullptr && !editorClosed.load(std::memory_order_relaxed)) editor->postNotice(index);
    }

private:
    // Control side: [any thread], lock-free.
    void requestParameter(int32_t index, float value);
    void applySettings();
    void moveOnBus(const Settings& from, const Settings& to);
    void discardInputUpToNow();
    void postEditorUpdate();
    // [whoever applies the settings; resume, setBlockSize] Wait-free. Sets the
    // latency the host reads (initialDelay) to what `applied` and the
    // announced block give, and notes that the host is to be told when it
    // changed while the instance runs.
    void updateLatency(const Settings& applied);
    // [any thread] Tells the host of a latency change not yet told, when the
    // calling thread is the host's own (the one that made the instance) and
    // runs no blocks: hosts take audioMasterIOChanged there only. Else the
    // next editor idle tells it.
    void tellHostOfLatency();

    // Audio side, all [audio thread], wait-free.
    void runBlock(float** inputs, float** outputs, int32_t frames, bool accumulate);
    void routeInput(int32_t frames);
    // Finds the cycle of the block and where it lies on the instance's own timeline.
    void enterCycle();
    // Where the host says the block starts on its timeline, if it says.
    TimelinePoint hostTimeline();
    // Where the cycle `stamp` started on this instance's timeline.
    int64_t cycleStartOf(uint32_t stamp) const;
    void routeOutput();
    void takeInputEvent(const vst2::VstMidiEvent& event, NoteSource source);
    // The origin of what this block sends, for receivers counting `theirCycle`.
    RunOrigin originOf(uint32_t theirCycle) const;
    // Hands the own host this block's output, through the latency of a sender in time.
    bool handToOwnHost(uint32_t count);
    void addToHostBatch(const vst2::VstMidiEvent& event, uint32_t& batched);
    void handOverHostBatch(uint32_t& batched);
    void takeReceivedRun(const vst2::VstMidiEvent* events, uint32_t count, const RunOrigin& origin);
    // Reads how far every sender of the port has got on the host's timeline.
    void expectSenders();
    // Throws away what was scheduled and releases what is held instead.
    void dropScheduled();
    // The block's own host MIDI and what is due of the received, in order of offset.
    void mergeBlockInput();
    // Note-offs for every held note, and the pedals and bends undone: at
    // once to the receivers it was sent to, and in the next block to the own
    // host where it heard them.
    // `cycleOffset`: where in the cycle the receivers play the note-offs.
    void releaseEverything(int32_t cycleOffset);
    // Thru went off: the own host lets go of what came from the own track.
    void releaseOwnTrack();
    // Ends what the senders in `departed` sent: held notes, pedals, bends and what still waits.
    void releaseDeparted();
    // Queues an event that ends something at the own host, to leave at the next block's start.
    void releaseAtOwnHost(const vst2::VstMidiEvent& event);
    // Whether what the instance passes on reaches its own host.
    bool ownHostHears() const { return block.mode == Receive || block.thru; }
    // Returns the receivers found.
    int32_t sendToReceivers(const vst2::VstMidiEvent* events, uint32_t count);
    void sendPanic();
    // True while `events` more output events leave room for a note-off per held note.
    bool roomFor(uint32_t events) const;
    void pushOutput(const vst2::VstMidiEvent& event, OwnHost ownHost = OwnHost::AsRouted);
    // A routing stage's activity for the editor's lamps: every active stage
    // marks its lamp's Active notice, only the first quiet one after activity
    // marks Idle, so an instance without MIDI marks nothing.
    enum ActivityStage { InputStage, OutputStage };
    void reportActivity(ActivityStage stage, bool active);
    void countDrop(uint32_t events = 1) { outputDrops.fetch_add(events, std::memory_order_relaxed); }

    PortBus& bus;
    int32_t slot = 0;
    bool registered = false;

    // Mode, port and thru: requested by any thread, applied to the bus by one at a time.
    SettingsRequest settings;
    // [programGuard] The program's name and reserved bytes (its mode, port
    // and thru are the requested settings), and the buffer getChunk hands out.
    std::mutex programGuard;
    ProgramRecord program{};
    uint8_t bankSpare = 0;
    uint8_t chunk[sizeof(ProgramRecord) + 1]{};

    // Written by the control side, read and taken by the audio thread.
    RoutingControl control;
    // The latency last set in initialDelay, and whether the host is yet to
    // hear that it changed. Written by whichever thread applies settings.
    std::atomic<int32_t> reportedLatency{0};
    std::atomic<bool> latencyUntold{false};
    // Between resume and suspend: a latency change is then told to the host.
    std::atomic<bool> running{false};
    const uint64_t creatingThread;
    // Set by the audio thread once a block ran on the creating thread.
    std::atomic<bool> blocksOnCreatingThread{false};
    // Runs sent up to this cycle are thrown away at the next block when a
    // discard is requested (suspend, resume).
    std::atomic<uint32_t> discardBefore{0};
    // Set by the audio thread at the instance's first block.
    std::atomic<bool> hasRun{false};
    // Set by the audio thread: whether its blocks follow the clock of a rolling transport.
    std::atomic<bool> rollingLately{false};
    // [GUI thread] Between suspend and resume.
    bool suspended = false;
    // Counts suspends and resumes: own MIDI handed over before one is not played after it.
    std::atomic<uint32_t> lifecycleChanges{0};
    // Editor notices are suppressed while true.
    std::atomic<bool> editorClosed{false};
    std::atomic<uint64_t> outputDrops{0};
    std::atomic<uint64_t> staleDiscards{0};
    // Threads inside this instance's audio path, where builds check roles.
    std::atomic<int> threadsInAudioPath{0};

    // [audio thread] The router's own state.
    RoutingState block;
    CyclePosition cyclePosition;
    uint32_t cycle = 0;
    // Where this block starts within its cycle, its length, and how long a routed event waits.
    int32_t blockStart = 0;
    int32_t blockFrames = 0;
    int32_t routedDelay = 0;
    // How long what this block gives out waits: a Send instance in time's latency, else 0.
    int32_t blockLatency = 0;
    // The instance's own timeline: the frames of every block it ran, and
    // where this block starts on it. Received events are due at frames of it.
    int64_t timelineFrames = 0;
    int64_t blockTimeline = 0;
    // Where the latest cycles this instance ran in started on its timeline.
    struct CycleStart {
        uint32_t cycle = 0;
        int64_t frame = 0;
        bool known = false;
    };
    static constexpr uint32_t kCycleStartsKept = 8;
    CycleStart cycleStarts[kCycleStartsKept];
    // Where the previous block ended on the host's timeline.
    TimelinePoint previousHostEnd;
    // This block on the host's timeline, and where received runs from it are due.
    TimelineView timeline;
    TimelinePlacement placement;
    int64_t placedDue[InputRing::kCapacity]{};
    // Whether the bus holds this instance's progress on a rolling transport.
    bool progressPublished = false;
    // The host skipped this instance's blocks since its previous one.
    bool missedCycles = false;
    // The senders that went away, taken at this block's start, and the events received in it.
    uint64_t departed = 0;
    uint32_t receivedThisBlock = 0;
    uint64_t ringDropsSeen = 0;
    // MIDI may have been lost on its way in: release what is held at the block's end.
    bool inputLost = false;
    // Whether each stage's latest report was Active.
    bool stageActive[2]{};
    uint32_t discardStamp = 0;
    bool discarding = false;
    // The host's own MIDI for the coming block, and the suspends and resumes it was handed over after.
    EventBuffer<kRingCapacity> hostInput;
    uint32_t hostInputLifecycle = 0;
    ReceivedSchedule received;
    // The block's input in order of offset, each event with its source: in
    // blockInput when own and received MIDI were merged, else where the schedule keeps it.
    vst2::VstMidiEvent blockInput[kRingCapacity + ReceivedSchedule::kCapacity]{};
    NoteSource blockInputSource[kRingCapacity + ReceivedSchedule::kCapacity]{};
    const vst2::VstMidiEvent* blockInputEvents = blockInput;
    const NoteSource* blockInputSources = blockInputSource;
    uint32_t blockInputCount = 0;
    EventBuffer<kRingCapacity> outputEvents;
    EventBuffer<kRingCapacity> ownReleases;
    // What a sender in time has handed its own host and the host is yet to hear.
    OutputDelay ownOutputDelay;
    // The receivers this instance has sent to since its last release, with
    // the membership each had and their port: its release note-offs go to
    // them and no others.
    uint64_t deliveredTo = 0;
    uint32_t deliveredGeneration[ReceiverList::kCapacity]{};
    int32_t deliveredPort = 0;
    // The cycle of its port's clock and the offset in it of the latest event it sent.
    uint32_t lastSentCycle = 0;
    int32_t lastSentOffset = 0;
    HeldNoteTable heldNotes;
    // The pedals and bends the own host heard, and those a sender's receivers heard.
    HeldControls heldControls;
    HeldControls sentControls;
    // Room for a note-off per held note and the pedals and bends undone.
    vst2::VstMidiEvent peerBatch[kRingCapacity + 2 * kChannelCount]{};
    struct HostBatch {
        int32_t numEvents;
        intptr_t reserved;
        vst2::VstEvent* events[kRingCapacity];
    } hostBatch{};
    vst2::VstMidiEvent hostBatchEvents[kRingCapacity]{};
};

}  // namespace brinmesh
