// BaseController's members for parameters, ids, lookups and the value flow, with the interfaces
// the engine bridge, the undo system and the preset parameter wrapper reach them through
// (implemented in BaseControllerParameters.cpp, BaseControllerLookups.cpp, BaseControllerValueFlow.cpp,
// BaseControllerBridge.cpp and BaseControllerPresetHost.cpp).
// Kept apart so that the controller's header stays readable: this file is included once, inside
// the class body in BaseController.h, which includes the headers these declarations need.

public:

    /** Change origins the value flow tests by number; 13 and above are editor registration numbers. */
    static constexpr int kOriginHost = 0;
    static constexpr int kOriginUiQuiet = 1;
    static constexpr int kOriginInternal = 2;
    static constexpr int kOriginProcessor = 3;
    static constexpr int kOriginPresetLock = 4;
    static constexpr int kOriginMidiController = 5;
    static constexpr int kOriginMidiTakeover = 6;
    static constexpr int kOriginPresetLoad = 8;
    static constexpr int kOriginMapping = 9;
    static constexpr int kOriginEditGesture = 10;
    static constexpr int kOriginMacro = 11;
    static constexpr int kOriginMidiRpn = 12;

    /** This product's catalogue row: the instrument of slot 0 and of the instrument descriptors. */
    static constexpr uint32_t kInstrumentId = 25;

    /**
     * Marks (or unmarks) the calling thread as the asynchronous preset loader's thread: while the
     * loader runs in load mode 1, lookups made on that thread see the shadow records. Any thread.
     */
    static void SetPresetLoaderThreadFlag(bool isLoaderThread);
    /** Whether the calling thread is marked as the preset loader's. Any thread. */
    static bool IsPresetLoaderThread();

    /** Whether lookups on the calling thread use the shadow records (loader thread and load mode 1). */
    bool UsesShadowRecords() const;

    /** The view of a slot (main or shadow records by the calling thread); slot must be below 3. */
    ControllerSlotData GetSlotData(uint32_t slot);
    /** The view of a slot in the main (shadow false) or shadow records; slot must be below 3. */
    ControllerSlotData GetSlotData(uint32_t slot, bool shadow);
    /** A slot record of the main (shadow false) or shadow set; slot must be below 3. Message thread. */
    ControllerSlotRecord& GetSlotRecord(uint32_t slot, bool shadow = false);
    /** The reserved-id tables of the main (shadow false) or shadow records. */
    ReservedParamIdTables& GetReservedParamIdTables(bool shadow = false) { return mReservedIds[shadow ? 1 : 0]; }

    /**
     * Rebuilds every parameter of the slot for `instrumentId` (internal ones first, then the
     * host-visible ones) and the slot's reserved ids; instrument 0 empties the slot. The same
     * instrument again on a slot that has parameters changes nothing. Always true. Message thread.
     */
    bool CreateParameters(const ControllerSlotData& slotData, ReservedParamIdTables& ids, uint32_t instrumentId);

    /** The parameter of an id in the given slot view, or null (logged "Param not found (wrong id)"). */
    BaseParameter* GetParamById(uint32_t id, const ControllerSlotData& slotData);
    /** The parameter of an id in its own slot's view (records chosen by the calling thread), or null. */
    BaseParameter* GetParamById(uint32_t id);
    /** FindParam: null for -1, else GetParamById in the view of the id's slot (no log for slot >= 3). */
    BaseParameter* FindParam(uint32_t id);
    /** The host-visible parameter of an id, or null. Message thread or the loader's thread. */
    VstParam* GetVstParamById(uint32_t id);
    /** The parameter of an id; throws std::out_of_range "ParamInterface <id> not found" when absent. */
    ParamInterface* GetParamInterface(uint32_t id);
    /** The global id of a name, plain for slot 0 or "_Slot<n>_" + name, in that slot's instrument. */
    std::optional<uint32_t> GetParamIdFromName(const std::string& qualifiedName);

    /** The float value of a parameter; -1.0 for -1, an unknown id or a data value. */
    float GetParamValue(uint32_t id);
    /** (found, float): not found for an unknown id or a data value. */
    std::optional<float> GetParamFloat(uint32_t id, const ControllerSlotData& slotData);
    /** The float value and the loaded marker (left unwritten for -1 or an unknown id, which give -1.0). */
    float GetParamValueAndLoadedFlag(uint32_t id, bool& loaded);
    /** The bytes of an internal parameter (4 for a float); size 0, null and false for unknown ids. */
    bool GetInternalParamData(uint32_t id, int32_t& size, const uint8_t*& bytes, bool& loaded);
    /** The bytes of a parameter's data value; empty for -1, an unknown id or a float value. */
    std::optional<std::pair<const uint8_t*, size_t>> GetParamDataView(uint32_t id);

    /** Reserved ids of the first (69 names), second (34) and third (25) lists; -1 when not found. */
    int32_t GetReservedParamId(int32_t kind, uint32_t slot);
    int32_t GetReservedParamId2(int32_t kind, uint32_t slot);
    int32_t GetReservedParamId3(int32_t kind, uint32_t slot);

    /** Questions about a parameter by qualified name in an instrument's descriptors. Message thread. */
    bool HasParamName(const std::string& name, uint32_t instrumentId);
    bool IsParamOptimizeSave(const std::string& name, float& defaultValue, uint32_t instrumentId);
    bool IsParamSavedInState(const std::string& name, float& defaultValue, uint32_t instrumentId);
    bool IsParamSavedInPreset(const std::string& name, float& defaultValue, uint32_t instrumentId);
    bool IsParamResetOnLoad(const std::string& name, uint32_t instrumentId);

    /** Edits of a parameter and its descriptor (nothing for -1). Message thread. */
    void SetParamDisplayName(uint32_t id, const std::string& text);
    void SetParamDefaultValue(uint32_t id, float value);
    void SetParamItemList(uint32_t id, ItemList* items);
    void SetParamUnit(uint32_t id, const std::string& text);

    /**
     * Applies a value the preset side read: false when its kind differs from the descriptor's
     * default, when a fixed-size descriptor has less room than the value, or when there is no
     * parameter; otherwise the value is moved in (leaving the float 0) and applied with `origin`.
     */
    bool ApplyStoredParamValue(const ControllerSlotData& slotData, const ParamDescriptor& descriptor, int origin,
                               uint32_t id, ParamValue&& value);

    /**
     * Sets a value unless it equals the current one (true then, nothing done); false for an unknown
     * id or a kind mismatch. Off the message thread, while a message manager exists, the change is
     * posted and true is answered. Any thread.
     */
    bool SetParamValue(uint32_t id, const ParamValue& value, int origin) override;
    /** As SetParamValue without the equality check: listeners are told even for an equal value. Any thread. */
    bool ForceParamValue(uint32_t id, const ParamValue& value, int origin) override;
    /** The value flow's application of one change (see the value-flow notes in the source). Message thread. */
    bool ApplyParamValue(int origin, uint32_t id, ParamValue value, BaseParameter* parameter, uint32_t slot);
    /** Records an undoable change of a value about to be applied (old value read now). Message thread. */
    void RecordParameterUndo(int origin, uint32_t id, const ParamValue& newValue, bool forced);
    /** Tells the listeners of every parameter of a slot its current value again. Message thread. */
    void SetPresetLoading(uint32_t slot, int origin, const std::function<void()>& callback = {});

    /** Whether an editor part is being built, a preset is loading or a host state is applied. */
    virtual bool IsBusy();
    /** The preset manager's flag; false without a preset manager. */
    virtual bool GetPresetManagerFlag() { return false; }
    /** Marks a slot active (slot 0: all three), then applies the preset-loading state. Message thread. */
    void ActivateSlot(uint32_t slot, bool loading, bool quiet);
    /** Raises or lowers mPresetLoading and, unless quiet or applying a host state, "PresetLoading". */
    virtual void SetPresetLoadingState(bool loading, bool quiet);
    /** Creates the preset browser controller; there is no browser yet, so it logs and answers false. */
    virtual bool CreatePresetBrowserController(const std::string& databasePath,
                                               const std::vector<std::string>& instruments, bool soundStore);
    /** Releases every VST3 unit and program list. Host's main thread. */
    void ClearUnitsAndProgramLists();
    /** The hardware Save indicator after a preset change (nothing without a hardware manager). */
    virtual void RefreshHardwareSaveLed() {}
    /** Marks the hardware preset modified (nothing without a hardware manager). */
    virtual void MarkHardwarePresetModified() {}
    /** Whether the host is the maker's AAX wrapper. */
    bool IsAAXWrapperHost() const;

    /** The host family (HostFamily) the value flow tests. */
    int32_t GetHostFamilyValue() const { return mHostFamily; }
    /** The undo system (owned by the undo bridge). Message thread. */
    UndoSystem& GetUndoSystem() override { return mUndoBridge->GetUndoSystem(); }
    /** The undo bridge: recording rule, switch, preset-load bracket. Message thread. */
    ControllerUndoBridge& GetUndoBridge() { return *mUndoBridge; }
    /** The values the current preset holds after the last recorded changes (preset-load undo). */
    const std::map<std::string, float>& GetCurrentPresetParamValues() const { return mCurrentPresetParamValues; }

    // IEditController / IUnitInfo
    Steinberg::Vst::ParamValue PLUGIN_API getParamNormalized(Steinberg::Vst::ParamID tag) override;
    Steinberg::tresult PLUGIN_API setParamNormalized(Steinberg::Vst::ParamID tag,
                                                     Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult PLUGIN_API getUnitByBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                               Steinberg::int32 busIndex, Steinberg::int32 channel,
                                               Steinberg::Vst::UnitID& unitId) override;
    // IPluginBase
    /**
     * Turns the constructed controller into a working instrument, in 42 steps (see the source).
     * kResultOk when ready; kResultFalse on failure, every exception caught and logged. A second
     * call answers kResultOk at once in a plain host once initialised, and kResultFalse without
     * changing anything while the controller holds a host context. Host's main thread.
     */
    Steinberg::tresult PLUGIN_API initialize(Steinberg::FUnknown* context) override;
    /**
     * Takes down what initialize built, in 17 steps with guarded stretches (see the source): after
     * it the controller is as constructed and may be initialised again. kResultFalse when an
     * exception interrupted it (the host side was cleared then). Host's main thread.
     */
    Steinberg::tresult PLUGIN_API terminate() override;

    /**
     * Binds the engines of the slots to their parameters: slot 1 or 2 alone, or every slot for 0;
     * `extra` is handed unchanged to each bind. True when every bind made succeeded or there is
     * no engine manager yet. Message thread (also the preset loader, under the processing lock).
     */
    bool BindAllSlotsToEngines(uint32_t slot, const std::function<void(bool)>& extra = {});
    /**
     * Mirrors whether a slot (1 to 3) holds an instrument into its "SlotActive" parameter (1.0 or
     * 0.0); nothing when the instrument has no "SlotActive1". Message thread.
     */
    void SetSlotActive(uint32_t slot, uint32_t instrumentId);
    /** Writes the accessibility state file ("1" or "0") and sets the process-wide mirror. Message thread. */
    void WriteAccessibilityState(bool on);
    /**
     * Removes the controller from the list of running controllers; the last one to leave destroys
     * the toolkit's shared objects. Message thread.
     */
    void ReleaseToolkitInstance();
    /**
     * The emergency clean-up of terminate: units and program lists, buses and the kit's termination
     * (host context included), then ReleaseToolkitInstance. Message thread.
     */
    void ClearHostSide();
    /** The session record built by initialize (null before). Message thread. */
    const nlohmann::json& GetSessionRecord() const { return mSessionRecord; }
    /** The host name the host application gave at initialize; empty when none. Message thread. */
    const std::string& GetHostName() const { return mHostName; }
    /** The controllers configuration file (empty when the product has none). Message thread. */
    const std::string& GetMidiControllersConfigPath() const { return mMidiControllersConfigPath; }
    /** The GUI XML found by InitDescriptionFiles (empty when none). Message thread. */
    const std::string& GetGuiXml() const { return mGUIXML; }
    /** The processor description XML found by InitDescriptionFiles (empty when none). Message thread. */
    const std::string& GetParamXml() const { return mParamXML; }
    /**
     * Host-specific processing options chosen by initialize: whether the engine's output events
     * go out at the end of each block (off under DigitalPerformer), and the Ableton Live flag.
     * The process-data manager has no such switches yet; they are kept here for it. Message thread.
     */
    bool GetEndOfBlockOutput() const { return mEndOfBlockOutput; }
    bool GetLiveHostFlag() const { return mLiveHostFlag; }
    /** Whether initialize found the preset browser configured (a browser controller installed). */
    bool HasBrowserConfiguration() const { return mBrowserConfigured; }

    // IBridgeController
    void SetParamValueFromSource(int32_t origin, uint32_t paramId, ParamValue& value) override;
    const ParamDescriptor& GetParamDescriptor(uint32_t paramId) const override;
    uint32_t GetSlotCount() const override { return kSlotCount; }
    uint32_t GetInstrumentIdOfSlot(uint32_t slot) const override;
    bool IsExclusive() const override { return false; }
    std::optional<uint32_t> GetReservedInternalParamId(uint32_t kind, uint32_t slot) const override;
    IBridgeMappingService* GetMappingService() override { return nullptr; }
    /** The learned assignments as the audio side reads them (never null). Any thread, lock-free. */
    WrapperLib::IMidiAssignmentManager* GetMidiAssignmentManager() override { return &mMidiAssignmentSnapshot; }
    IOutputMidiManager* GetOutputMidiManager() override { return nullptr; }
    void PublishEngineReadBack() override;

    // IParametersModifier
    std::optional<float> GetCurrentFloatValue(uint32_t paramId, int32_t valueSource) override;
    std::optional<DataView> GetCurrentData(uint32_t paramId) override;
    std::optional<ParamValue> GetCurrentValue(uint32_t paramId) override;
    bool HasPendingChange(uint32_t paramId) override;
    bool IsReadBackEnabled(uint32_t slot) override { return IsSlotEditorShown(slot); }
    int32_t GetReservedTableMode() override { return UsesShadowRecords() ? 1 : 0; }
    const ReservedParamIds& GetReservedParamIds(int32_t table, uint32_t slot) override;
    std::vector<uint32_t> GetParamsToPushOnBind(uint32_t) override { return {}; }

    // IMixerController: the controller keeps no transport tables yet.
    void ResetTransportTables() override {}

    // IUndoParamController
    BaseParameter* GetParameterForUndo(uint32_t id) override { return FindParam(id); }
    void BeginParamEdit(uint32_t id, int origin) override;
    void EndParamEdit(uint32_t id, int origin) override;
    void MarkCurrentPresetModified() override {}

    // IPresetParamWrapperHost (BaseControllerPresetHost.cpp): the preset parameter wrapper's view
    // of the controller; `pending` addresses the shadow records. The loader's thread or the message
    // thread, as the wrapper runs.
    uint32_t GetSlotInstrumentId(uint32_t slot, bool pending) override;
    const ParameterDescriptors* GetInstrumentDescriptors(uint32_t instrumentId) override;
    const ParamDescriptor& GetDefaultDescriptor() override;
    /** Creates the slot's parameters for the instrument it holds (nothing when they exist or it is empty). */
    void EnsureSlotParameters(uint32_t slot, bool pending) override;
    /** The value of a parameter in the main or shadow records; null for an unknown id. */
    const ParamValue* GetParamValue(uint32_t id, bool pending) override;
    /** ApplyStoredParamValue on the slot's main or shadow records, with the wrapper's mode as origin. */
    bool ApplyStoredParamValue(uint32_t id, const ParamDescriptor& descriptor, ParamValue&& value, int mode,
                               bool pending) override;
    /** No mapping manager yet: no macro has been changed by the user. */
    bool HasUserChangedMacro() override { return false; }
