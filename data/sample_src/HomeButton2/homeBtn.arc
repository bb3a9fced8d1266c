Velbin home-button menu layout (Japanese and every language without a layout of its own). The platform's menu draws its three entries itself and reads nothing here.
