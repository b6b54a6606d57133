// Shared helpers live in the headers of this folder.
