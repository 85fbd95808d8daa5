// Filled in as the operations are built.
