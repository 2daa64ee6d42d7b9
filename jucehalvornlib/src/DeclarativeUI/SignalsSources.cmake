# The named signals and slots, their typed connections, the signal connector and its adapters.
# Boost's signals2 and any are header-only.
find_package(Boost 1.74 REQUIRED)
target_link_libraries(jucehalvornlib PUBLIC Boost::headers)
target_sources(jucehalvornlib PRIVATE
    src/DeclarativeUI/SignalType.cpp
    src/DeclarativeUI/SignalRegistry.cpp
    src/DeclarativeUI/Signals.cpp
    src/DeclarativeUI/Slots.cpp
    src/DeclarativeUI/CatchingSlot.cpp
    src/DeclarativeUI/TypedConnection.cpp
    src/DeclarativeUI/SignalConnector.cpp
    src/DeclarativeUI/AdapterArguments.cpp
    # The adapters between signatures, one unit per signal kind (thirteen instances each).
    src/DeclarativeUI/SignalAdaptersFromVoid.cpp
    src/DeclarativeUI/SignalAdaptersFromInt.cpp
    src/DeclarativeUI/SignalAdaptersFromIntInt.cpp
    src/DeclarativeUI/SignalAdaptersFromIntIntInt.cpp
    src/DeclarativeUI/SignalAdaptersFromIntFloat.cpp
    src/DeclarativeUI/SignalAdaptersFromString.cpp
    src/DeclarativeUI/SignalAdaptersFromStringString.cpp
    src/DeclarativeUI/SignalAdaptersFromStringInt.cpp
    src/DeclarativeUI/SignalAdaptersFromStringIntInt.cpp
    src/DeclarativeUI/SignalAdaptersFromDouble.cpp
    src/DeclarativeUI/SignalAdaptersFromDoubleDouble.cpp
    src/DeclarativeUI/SignalAdaptersFromDoubleInt.cpp
    src/DeclarativeUI/SignalAdaptersFromStringDouble.cpp
)
