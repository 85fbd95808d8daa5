// Filled in as the runtime is built.
