Velbin home-button menu layout (Spanish). The platform's menu draws its three entries itself and reads nothing here.
