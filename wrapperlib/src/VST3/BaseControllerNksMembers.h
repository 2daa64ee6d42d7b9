// BaseController's members for NKS host integration (implemented in BaseControllerNks.cpp).
// Kept apart so that the controller's header stays readable: this file is included once, inside
// the class body in BaseController.h, which includes the headers these declarations need.

public:
    /** The NKS vendor-message side of the controller. Any thread (see the class). */
    NKSHostNotifier& GetNksHostNotifier() { return mNksHostNotifier; }
    /** The host's NKS requests, answered by the notifier (1 when handled, else 0). Host's thread. */
    Steinberg::int32 PLUGIN_API vendorRequest(Steinberg::int32 index, Steinberg::int64 size, void* data) override;
    /**
     * Whether the host is an NKS host: it offered its NKS interface at initialize, or (VST2) the
     * effect has an editor and the host has the vendor callbacks. Message thread.
     */
    bool IsNksHost();
    /**
     * Sends the colours of the keys that `paramId` drives (-1: every key) to the NKS host's
     * keyboard. Composing them is the editor side's business; the base sends nothing. Message thread.
     */
    virtual void SendNKSKeyColours(int32_t paramId);
    /**
     * In an NKS host: replaces the pending key-colour refresh by a new one that runs once, 500 ms
     * from now (the editor creation calls it, so the host's keyboard shows the colours once the
     * editor has settled). True when a refresh was scheduled. Message thread.
     */
    bool StartNksColourRefresh();
    /** Whether a key-colour refresh is scheduled and has not run yet. Message thread. */
    bool IsNksColourRefreshPending() const;
    /**
     * Sends the key state (code 19: [key, 1 when above 0]) when `id` is one of slot 0's 128
     * keyboard-note parameters; true when `id` was one. The parameter-change reaction calls it. Message thread.
     */
    bool SendNksKeyState(uint32_t id, const ParamValue& value);

protected:
    NKSHostNotifier mNksHostNotifier;
    /** The one-shot key-colour refresh (a toolkit timer bound to this controller). Message thread. */
    class NKSColorUpdaterTimer;
    /** Deletes the timer where its type is known, so that this header needs no toolkit header. */
    struct NksColourTimerDeleter
    {
        void operator()(NKSColorUpdaterTimer* timer) const;
    };
    /** At most one: replaced by each StartNksColourRefresh, destroyed with the controller. */
    std::unique_ptr<NKSColorUpdaterTimer, NksColourTimerDeleter> mNksColourTimer;
