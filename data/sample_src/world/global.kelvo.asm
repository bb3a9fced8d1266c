; The program every level's own script is a child of: nothing is shared between levels yet.
