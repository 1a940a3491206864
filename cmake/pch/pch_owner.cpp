// The translation unit of a precompiled-header owner: the headers are all it compiles.
