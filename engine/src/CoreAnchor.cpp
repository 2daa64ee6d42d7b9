// Keeps the engine core non-empty until its first real sources are listed.
