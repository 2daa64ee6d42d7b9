// BaseController's members for MIDI port notice, delayed port release and preview streamer (implemented in
// BaseControllerMidiPort.cpp and PresetPreviewStreamer.cpp).
// Kept apart so that the controller's header stays readable: this file is included once, inside
// the class body in BaseController.h, which includes the headers these declarations need.

public:
    /** The delay between unlocking the hardware controller and releasing its output port. */
    static constexpr int kMidiPortReleaseDelayMs = 50;
    /** The delay between the notice's "Retry" and the new attempt to open the port. */
    static constexpr int kMidiPortRetryDelayMs = 200;
    /** Positions of "UrlAudioStreamerPlay" and "MIDI Controller Lock" in the first reserved list. */
    static constexpr uint32_t kUrlAudioStreamerPlayIndex = 56;
    static constexpr uint32_t kMidiControllerLockIndex = 67;

    /**
     * Releases the hardware controller's output port 50 ms from now, on the message thread: the
     * MIDI output manager's port (when it has one) is unlocked. Nothing happens when the controller
     * is gone by then. Any thread but the audio thread (a message manager must exist).
     */
    void ReleaseMidiController();
    /**
     * Asks the MIDI output manager to open `portName`; when it cannot, the current controller
     * description asks for it and the host family is neither 7 nor 11, the MIDI port notice is
     * shown, or kept as an editor task (RunEditorTasks runs it once the editor exists). Message thread.
     */
    void TryOpenMidiPort(const std::string& portName);
    /** Whether this product plays preset previews (this instrument: no). Any thread. */
    virtual bool SupportsPreviewStreaming() const { return false; }
    /** The preview streamer; null unless SupportsPreviewStreaming. Message thread. */
    class PresetPreviewStreamer* GetPreviewStreamer() const { return mPreviewStreamer.get(); }
    /** Timer 4: retires the streams the preview has finished with; true when nothing is left. Message thread. */
    bool RetireFinishedPreviewStreams() override;

protected:
    /** The editor's message popup; null while there is no editor (there is none yet). Message thread. */
    virtual class IMessagePopup* FindEditorMessagePopup() { return nullptr; }
    /** Reactions to "MIDI Controller Lock" and "UrlAudioStreamerPlay" changes. Message thread. */
    void OnPortParamChanged(uint32_t id, const ParamValue& value, int origin);
    /** The delayed step of ReleaseMidiController. Message thread. */
    void ReleaseMidiPortNow();
    /** Shows the MIDI port notice for `portName` in the editor's message popup, when there is one. */
    void ShowMidiPortNotice(const std::string& portName);
    /** Makes the preview streamer when the product plays previews (InitProcessing). Host's main thread. */
    void CreatePreviewStreamerIfSupported();
    /** Prepares the preview streamer for the host's block size and rate (setupProcessing). */
    void PreparePreviewStreamer(int32_t maxBlockSize, double sampleRate);
    /** Adds the preview to output bus 0. Audio thread. */
    void MixPreviewInto(Steinberg::Vst::ProcessData& data) noexcept;
    /** Shared only so that this header needs no complete type; the controller is its one owner. */
    std::shared_ptr<class PresetPreviewStreamer> mPreviewStreamer;
