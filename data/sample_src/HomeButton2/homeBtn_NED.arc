Velbin home-button menu layout (Dutch). The platform's menu draws its three entries itself and reads nothing here.
