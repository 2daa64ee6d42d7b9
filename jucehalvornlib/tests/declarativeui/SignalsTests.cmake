# Tests of the named signals and slots, typed connections, the signal connector and its adapters.
target_sources(declarativeuitests PRIVATE
    declarativeui/SignalRegistryTest.cpp
    declarativeui/SignalConnectorTest.cpp
    declarativeui/TokenizeAdapterArgsTest.cpp
    declarativeui/TypedConnectionTest.cpp
    declarativeui/SignalAdaptersTest.cpp
    declarativeui/CatchingSlotTest.cpp
)
