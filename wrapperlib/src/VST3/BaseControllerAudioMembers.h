// BaseController's members for processing initialisation, engine slots and audio entry points (implemented in
// BaseControllerProcessing.cpp, BaseControllerAudio.cpp and BaseControllerEngineSlots.cpp).
// Kept apart so that the controller's header stays readable: this file is included once, inside
// the class body in BaseController.h, which includes the headers these declarations need.

public:
    /**
     * Creates the buses, the engine manager, the process-data manager and the mixer, loads the
     * engine library and prepares slot 0. False (logged) when the engine cannot be loaded.
     * Host's main thread, from initialize.
     */
    virtual bool InitProcessing();
    /** Binds every slot's parameters to the engine the slot holds. Host's main thread. */
    bool BindSlotEngines();
    /** Binds one slot's parameters to its engine (true for a slot without engine). Host's main thread. */
    bool BindSlotEngine(uint32_t slot);
    /** Returns the engines and drops the mixer, the data manager and the manager. Host's main thread. */
    void TerminateProcessing();

    // IAudioProcessor / IComponent entry points of the audio side.
    Steinberg::tresult PLUGIN_API process(Steinberg::Vst::ProcessData& data) override;
    Steinberg::tresult PLUGIN_API setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult PLUGIN_API setActive(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setProcessing(Steinberg::TBool state) override;
    Steinberg::tresult PLUGIN_API setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs,
                                                     Steinberg::int32 numIns,
                                                     Steinberg::Vst::SpeakerArrangement* outputs,
                                                     Steinberg::int32 numOuts) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() override;
    Steinberg::uint32 PLUGIN_API getProcessContextRequirements() override;

    /** Takes (true) or releases the slot's processing lock; slot 0 takes every slot. Not the audio thread. */
    void LockSlotProcessing(bool lock, uint32_t slot);
    /** Asks for an engine swap of a slot (part 1: the shadow records) and waits up to 0.5 s for it. Message thread. */
    void RequestEngineSwap(uint32_t slot, int32_t tag, int32_t part);
    /** The same for the three slots at once. Message thread. */
    void RequestEngineSwaps(const std::array<int32_t, kSlotCount>& tags, int32_t part);
    /** Hands prepared engines that were not used back to the engine cache. Message thread. */
    void ReturnEnginesToCache();
    /** Binds the slot's stream parameters to its engine output streams; may throw CException. Message thread. */
    void SetupEngineOutputStreams(uint32_t instrumentId, uint32_t slot);
    /** Unbinds them (all-zero addresses). Message thread. */
    void ReleaseEngineOutputStreams(uint32_t instrumentId, uint32_t slot);
    /** Engine output values to the parameters, and the note-activity notice; the 20 ms timer. Message thread. */
    void ForwardEngineValues();
    /** One internal engine output value to its parameter. Message thread. */
    void ForwardInternalEngineValue(uint32_t slot, uint32_t index, const ParamValue& value, uint32_t steps);
    /** Queues the missing-file popup for the editor. Any thread but the audio thread. */
    void DisplayMissingFilePopup();
    /** Appends a task that the editor runs once its view exists. Any thread but the audio thread. */
    void QueueEditorTask(std::function<void()> task);
    /** Runs and removes the queued editor tasks in order; a failing task is logged. Message thread (editor). */
    void RunEditorTasks();
    /** The slot's polyphony limiter, null above slot 2 or when it has none. Message thread. */
    virtual IPolyLimiter* GetPolyLimiter(uint32_t slot);
    /** Whether an audio thread runs the plug-in now (activated and processing, or a block within 0.5 s). Any thread. */
    bool IsAudioRunning() const override;
    /** The controller's transition fields of a slot (main set, or the shadow set for part 1). Any thread. */
    SlotTransitionFields& GetSlotTransition(uint32_t slot, int32_t part = 0);
    /** The audio transition record (tests and diagnostics; the audio thread writes it). */
    const AudioTransitionState& GetAudioTransitionState() const { return mAudioTransition; }

protected:
    /** Reserved slot-0 parameters the audio side uses. */
    enum class AudioParam
    {
        kCpu,       ///< third reserved list, index 6
        kMultiCore, ///< first reserved list, index 18
        kMidiEvent, ///< first reserved list, index 68
    };
    /** The id of a reserved audio parameter of slot 0, -1 when the instrument has none. Message thread. */
    virtual int32_t FindAudioParamId(AudioParam which);
    /** Sets a parameter value from the audio side's message-thread work (ForceParamValue). Message thread. */
    virtual bool ForceAudioParamValue(uint32_t id, const ParamValue& value, int origin);
    /** The current value of a parameter, if it exists. Message thread. */
    virtual std::optional<ParamValue> GetAudioParamValue(uint32_t id);
    /** The instrument id of a main slot record (0: no instrument). Any thread. */
    virtual uint32_t GetSlotInstrumentIdForAudio(uint32_t slot);
    /** Whether the host is the maker's AAX wrapper. Main thread. */
    virtual bool IsAAXWrapperHostForAudio() { return false; }
    /** Silent blocks copy the input through (products of catalogue kind 9 only). Any thread. */
    virtual bool PassesInputWhenSilent() const { return false; }
    /** Called before a swap request is posted (nothing here). Message thread. */
    virtual void OnEngineSwapRequested(uint32_t /*slot*/) {}
    /** Makes the process-data manager (with its 20 ms timer). Message thread. */
    virtual std::unique_ptr<ProcessDataManager> CreateProcessDataManager();

    /** Steps of process (BaseControllerAudio.cpp). Audio thread. */
    bool ProtectInput(Steinberg::Vst::ProcessData& data, Steinberg::Vst::Sample32**& savedList);
    void SilenceOutputs(Steinberg::Vst::ProcessData& data);
    void SoftClipOutputs(Steinberg::Vst::ProcessData& data);
    void NoticeNoteEvents(Steinberg::Vst::ProcessData& data);
    /** Refreshes the cached multi-core switch from its parameter. Message thread. */
    void RefreshMultiCore();
    /** Waits until no swap state of the slots is 1, then collects finished ones. Message thread. */
    void WaitForSwapsAndCollect(const std::array<bool, kSlotCount>& requested);
    /** Carries a swap out at once (no audio thread runs). Message thread. */
    void SwapNow(uint32_t slot, int32_t tag);
    /** Starts the listener's engine-swap timer (nothing before initialize). Message thread. */
    void StartSwapTimer();
    /**
     * Writes a stream parameter's buffer address (or zero) with the binding flag raised, so the
     * value flow lets it through; off the message thread the whole write is posted. The binding
     * functions' only way to write. Any thread but the audio thread.
     */
    void WriteStreamParamValue(uint32_t id, const ParamValue& value);

    std::atomic<bool> mInitialised { false };
    AudioTransitionState mAudioTransition;
    std::array<SlotTransitionFields, kSlotCount> mSlotTransitions;
    std::array<SlotTransitionFields, kSlotCount> mShadowSlotTransitions;
    std::unique_ptr<ITransitionSlots> mTransitionSlots;
    std::unique_ptr<AudioTransitionMachine> mTransitionMachine;
    std::atomic<bool> mAudioActive { false };
    std::atomic<bool> mAudioProcessing { false };
    std::atomic<int64_t> mLastBlockNs { 0 };
    std::atomic<bool> mMidiEventPending { false };
    std::atomic<bool> mMultiCore { false };
    std::atomic<bool> mAudioTransitionBusy { false };
    /** Above 0 while the stream binding writes; stream parameters refuse values otherwise. Message thread. */
    int mBindingStreams = 0;
    int32_t mCpuParamId = -1;
    int32_t mMultiCoreParamId = -1;
    int32_t mMidiEventParamId = -1;
    std::mutex mEditorTasksMutex;
    std::deque<std::function<void()>> mEditorTasks;
