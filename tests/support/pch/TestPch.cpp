// The precompiled header is built with this unit; it holds nothing of its own.
